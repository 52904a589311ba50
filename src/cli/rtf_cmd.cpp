// Rich text from the command line: the plain text of an RTF file, and the custom text merge.
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>

#include "cli/commands.h"
#include "platform/fileio.h"
#include "files/options.h"
#include "output/tokens.h"
#include "platform/memtable.h"
#include "platform/richtext.h"

namespace clx::cli {

namespace {

// 64 shifted left by 20 is 64 × 1,048,576 = 67,108,864 bytes, the 64 MiB named in the error below.
constexpr std::uintmax_t kMaxRtfFile = std::uintmax_t{64} << 20;

// The file's rich text; anything that is not a readable RTF document is bad input.
RichText ReadRtfFile(const std::string& path, std::string_view what) {
    // The error_code overloads let a missing or unreachable path become a UsageError rather than a
    // filesystem exception.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        throw UsageError(fmt::format("{}: '{}' does not exist", what, path));
    if (!std::filesystem::is_regular_file(status))
        throw UsageError(fmt::format("{}: '{}' is not a file", what, path));
    // If file_size fails, ec is set and the size limit is skipped; the read below still has to
    // succeed.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxRtfFile)
        throw UsageError(fmt::format("{}: '{}' is larger than 64 MiB", what, path));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    // Inserting a stream buffer that yields no characters sets failbit on data, so an empty file
    // is reported as "cannot be read".
    if (!in || !(data << in.rdbuf()) || in.bad())
        throw UsageError(fmt::format("{}: '{}' cannot be read", what, path));
    const std::string bytes = std::move(data).str();
    // rfind with position 0 only tests the prefix, so a file with anything, even whitespace,
    // before the RTF group opener is rejected here.
    if (bytes.rfind("{\\rtf", 0) != 0)
        throw UsageError(fmt::format("{}: '{}' is not an RTF document", what, path));
    std::string error;
    // On failure TryReadRtf leaves its reason in error, which the message repeats.
    auto text = TryReadRtf(bytes, &error);
    if (!text) throw UsageError(fmt::format("{}: '{}' is not a readable RTF document: {}", what, path, error));
    return std::move(*text);
}

struct NameValue {
    std::string name, value;
};

// Splits each item at the first '=', so "a=b=c" gives name "a" and value "b=c"; the name is
// trimmed, the value kept verbatim.
std::vector<NameValue> ReadPairs(const std::vector<std::string>& items, std::string_view option) {
    std::vector<NameValue> pairs;
    for (const std::string& item : items) {
        const std::size_t eq = item.find('=');
        // With no '=' the name is left empty and the item throws before substr(eq + 1) is reached;
        // "=x" and " =x" throw too.
        const std::string name = eq == std::string::npos ? std::string() : TokenTrim(item.substr(0, eq));
        if (name.empty())
            throw UsageError(fmt::format("{}: '{}' is not NAME=VALUE", option, item));
        pairs.push_back({name, item.substr(eq + 1)});
    }
    return pairs;
}

class RtfCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("rtf", "Look into rich-text (RTF) files");
        // Exactly one subcommand is required, so a bare "rtf" is rejected by the parser.
        sub->require_subcommand(1);
        text_ = sub->add_subcommand("text", "Print the plain text of an RTF file, as a reader sees it");
        text_->add_option("FILE", file_, "RTF file")->required()->type_name("FILE.rtf");
    }

    int Execute(const Context&, std::ostream& out, std::ostream&) override {
        const RichText text = ReadRtfFile(file_, "FILE");
        std::string plain = text.PlainText("\n");
        // A trailing newline is added only when missing, and empty text prints nothing.
        if (!plain.empty() && plain.back() != '\n') plain.push_back('\n');
        out << plain;
        return 0;
    }

private:
    CLI::App* text_ = nullptr;
    std::string file_;
};

class MergeCommand : public Command {
public:
    void Register(CLI::App& app) override {
        sub = app.add_subcommand("merge", "Replace the merge tokens of an RTF file (a custom text report)");
        sub->add_option("IN", in_, "RTF template")->required()->type_name("IN.rtf");
        sub->add_option("OUT", out_, "Merged RTF file to write")->required()->type_name("OUT.rtf");
        sub->add_option("--pln", pln_, "Plan token, used as %PlnNAME% (repeatable)")
            ->allow_extra_args(false)
            ->type_name("NAME=VALUE");
        sub->add_option("--alt", alt_, "Merge field, used as %AltNAME% with blanks as _ (repeatable)")
            ->allow_extra_args(false)
            ->type_name("NAME=VALUE");
        sub->add_option("--options", options_, "Options file of the %Wrd...% word tokens "
                                               "(default: the installation's options.dcz)")
            ->type_name("FILE");
    }

    int Execute(const Context& ctx, std::ostream& out, std::ostream& err) override {
        const auto plan = ReadPairs(pln_, "--pln");
        const auto fields = ReadPairs(alt_, "--alt");
        const RichText source = ReadRtfFile(in_, "IN");

        // The merge takes its template from a table, so the source is serialized back to RTF into
        // the Body field of a single posted record.
        MemTable templates("taTpl");
        templates.AddField("Body", FieldType::Blob);
        templates.Append();
        templates.FieldByName("Body").SetString(WriteRtf(source));
        templates.Post();

        MemTable mergeFields("taPlf");
        mergeFields.AddField("Name", FieldType::String, 255);
        mergeFields.AddField("Value", FieldType::Memo);
        // Each --alt pair becomes one row in the given order; a repeated name adds another row.
        for (const auto& f : fields) mergeFields.AppendRaw({f.name, f.value});

        Options options;
        LoadWords(options, ctx, err);
        DataTokenEngine engine(options.taWrd, ctx.Loc());
        RichText result(source.DefaultFormat());
        // n is the number of replacements made and is printed as the count below.
        const int n = engine.CustomTextMerge(
            [&](DataTokenEngine& e) {
                // Token values are cleared first, so each time the engine calls this it starts
                // over with exactly the --pln pairs.
                e.ClearTokenValues();
                for (const auto& p : plan) e.SetPlanToken(p.name, p.value);
            },
            &mergeFields, templates, "Body", result);
        const std::string rtf = WriteRtf(result);
        try {
            // A FileError from the write is reported as a Failure with an OUT: prefix.
            WriteFileAtomic(out_, std::span(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size()));
        } catch (const FileError& e) {
            throw Failure(fmt::format("OUT: {}", e.what()));
        }
        out << fmt::format("{} written to {}\n", Plural(n, "replacement", "replacements"), out_);
        return 0;
    }

private:
    // A named options file must be readable; the installation's may be missing, and then the
    // word tokens merge to nothing.
    void LoadWords(Options& options, const Context& ctx, std::ostream& err) const {
        // A named file must be a regular file and must load, or the command stops with a
        // UsageError.
        if (!options_.empty()) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(options_, ec))
                throw UsageError(fmt::format("--options: '{}' is not an options file that exists", options_));
            const OptionsLoadReport r = LoadOptions(options, options_, std::filesystem::path());
            if (!r.Loaded()) throw UsageError(fmt::format("--options: '{}' cannot be read", options_));
            return;
        }
        const ConfigFiles& f = ctx.Cfg().Files();
        // Otherwise the configured options file is tried with the default options path; if that
        // does not load, only a note is written and the merge goes on.
        if (!LoadOptions(options, ctx.Cfg().OptionsFile(), f.defaultOptions).Loaded())
            err << "clx merge: note: no options file found; word tokens merge to nothing\n";
    }

    std::string in_, out_, options_;
    std::vector<std::string> pln_, alt_;
};

}  // namespace

// Both commands are returned, so "rtf" and "merge" are registered together.
std::vector<std::unique_ptr<Command>> MakeRtfCommands() {
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(std::make_unique<RtfCommand>());
    commands.push_back(std::make_unique<MergeCommand>());
    return commands;
}

}  // namespace clx::cli
