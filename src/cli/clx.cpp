/*
 * Runs one clx invocation and turns its outcome into an exit status. It builds a CLI11 app, lets
 * each command object register its subcommand and bind options to its own members, parses, then
 * runs the single chosen command. Help, all-help and version requests print to out and return 0.
 * Parse errors go to err, prefixed with the command path, and return 2. During execution,
 * UsageError gives 2, InUseError gives kExitInUse, and any other std::exception gives 1.
 */
#include "cli/clx.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "app/config.h"
#include "cli/commands.h"
#include "cli/context.h"

namespace clx::cli {

int Run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    return Run(argc, argv, out, err, Locale::FromProcess());
}

int Run(int argc, char** argv, std::ostream& out, std::ostream& err, const Locale& locale) {
    // The context is built before the app because the description text needs the configured date
    // entry format.
    Context ctx(locale, RunningProgramPath());
    CLI::App app{fmt::format("clx - the Chronolex date calculator, for deadlines in scripts.\n"
                             "Dates are YYYY-MM-DD or typed as {}; --json prints one JSON object "
                             "with ISO dates.",
                             ctx.Cfg().DateEntryFormat()),
                 "clx"};
    // Zero or one subcommand: with none, the general help is printed below.
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", std::string(Config::ProgramVersion()));

    // The command objects own the storage their options are bound to, so they must live until
    // Execute has finished.
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(MakeIntervalCommand());
    commands.push_back(MakeAddCommand());
    commands.push_back(MakeSeriesCommand());
    commands.push_back(MakeEasterCommand());
    commands.push_back(MakeJulianCommand());
    commands.push_back(MakeGregorianCommand());
    commands.push_back(MakeSkipCommand());
    commands.push_back(MakePlanCommand());
    commands.push_back(MakeZoneCommand());
    for (auto& c : MakeOptionsCommands()) commands.push_back(std::move(c));
    for (auto& c : MakeRtfCommands()) commands.push_back(std::move(c));
    for (auto& c : MakeDocumentCommands()) commands.push_back(std::move(c));
    commands.push_back(MakeReportCommand());
    // Registration order is the order the subcommands are listed in the help.
    for (auto& c : commands) c->Register(app);
    app.footer("Run 'clx COMMAND --help' for the options of a command.\n"
               "Exit status: 0 done, 1 failed, 2 bad input, 3 the document is in use (a command that\n"
               "changes a document waits CLX_LOCK_WAIT seconds, 5 unless set, for whoever has it).");   // after: not inherited

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();   // the chosen command's help when one was named
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion&) {
        out << Config::ProgramVersion() << '\n';
        return 0;
    } catch (const CLI::ParseError& e) {
        // Builds a path such as "clx add" from whichever subcommands were parsed before the error.
        std::string where = "clx";
        for (auto& c : commands)
            if (c->sub->parsed()) where += " " + c->sub->get_name();
        err << where << ": " << e.what() << '\n';
        return 2;
    }

    Command* chosen = nullptr;
    // Only one subcommand can be parsed, so this loop finds at most one.
    for (auto& c : commands)
        if (c->sub->parsed()) chosen = c.get();
    if (!chosen) {
        out << app.help();
        return 0;
    }

    // Catch clauses are tried in order, so the two specific errors come before the general
    // std::exception.
    try {
        return chosen->Execute(ctx, out, err);
    } catch (const UsageError& e) {
        err << "clx " << chosen->sub->get_name() << ": " << e.what() << '\n';
        return 2;
    } catch (const InUseError& e) {
        err << "clx " << chosen->sub->get_name() << ": " << e.what() << '\n';
        return kExitInUse;
    } catch (const std::exception& e) {
        err << "clx " << chosen->sub->get_name() << ": " << e.what() << '\n';
        return 1;
    }
}

}  // namespace clx::cli
