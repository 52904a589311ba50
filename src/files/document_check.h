#pragma once
// Telling a damaged document from a sound one. The file has no checksum, so every part is
// checked against what a save writes: each section where it belongs, whole and of its kind
// (a table image complete to its last row, rich text as RTF whose groups close, the settings
// and output records of their size with values their fields can hold). A part that fails is
// lost or cut, and the load report says which and why, in the names users know.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/document.h"

namespace clx {

// What a person calls the part at this index of kDocumentSections: "Chronology sheet: events",
// "the document's settings" ...
std::string_view DocumentPartName(size_t index);

// One section of an image as read and checked.
struct CheckedSection {
    SectionResult result = SectionResult::End;   // Damaged also for a payload that fails its checks
    std::string error;                           // for Damaged: "label: why", as the stream says it
    std::optional<std::vector<uint8_t>> payload; // what to load: as stored, or with bad values cleared
    std::string problem;                         // why the part is lost or cut; empty when sound
};
using CheckedDocument = std::array<CheckedSection, kDocumentSections.size()>;

// Reads the sections of a plain (inflated) image and checks each; touches no document.
CheckedDocument CheckDocumentImage(std::vector<uint8_t> image);

// Why the bytes are not RTF as the rich-text sections hold it (no "{\rtf" start, groups that
// do not close, control characters); empty when they are.
std::string CheckRtfBytes(std::span<const uint8_t> rtf);
// Settings a damaged header holds in fields that cannot hold them (a text longer than its field
// or with control characters, a yes/no other than 0 or 1, a date or number that is none) are
// cleared, where the bytes hold the whole field; their names are returned.
std::vector<std::string> RepairDocumentHeader(std::span<uint8_t> header);
// Output records that cannot be what a save wrote (a yes/no other than 0 or 1, a file name too
// long or with control characters) are zeroed, so that they get their defaults after the read;
// their indexes are returned.
std::vector<int> RepairToolRecs(std::span<uint8_t> records);

// True when a part was lost or cut.
bool HasDamage(const LoadReport& report);
// "Part: why" of each lost or cut part, joined by the separator.
std::string DamageList(const LoadReport& report, std::string_view separator);
// The message the window shows once for a damaged document.
std::string DamageMessage(std::string_view fileName, const LoadReport& report);

}  // namespace clx
