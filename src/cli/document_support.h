#pragma once
// Opening, saving and the NAME=VALUE arguments of the commands that work on documents.
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "app/document_session.h"

namespace clx::cli {

// Takes the document's lock for a change (see files/document_lock.h), waiting CLX_LOCK_WAIT
// seconds (5 unless set) for whoever has it; InUseError naming the holder after that. The
// session's document keeps the lock until it goes.
void LockDocument(DocumentSession& s, const std::string& file);
// Opens the document (locked first when it is to be rewritten); a document with damaged parts is refused (Failure) when it is to be
// rewritten, so that saving cannot throw away what could not be read. A missing or unreadable
// file is a UsageError.
void OpenDocument(DocumentSession& s, const std::string& file, bool forWriting, std::string_view command,
                  std::ostream& err);
// The session's notes on err, each once.
void WriteNotes(DocumentSession& s, std::string_view command, std::ostream& err);
// Saves; a write error is a Failure and the file is unchanged.
void SaveDocumentFile(DocumentSession& s, const std::string& file);
// The sheet named on the command line; UsageError listing the sheets otherwise.
const SheetInfo& ReadSheet(const std::string& name);
// NAME=VALUE; the value may be empty. UsageError naming what otherwise.
std::pair<std::string, std::string> Assignment(const std::string& text, std::string_view what);

}  // namespace clx::cli
