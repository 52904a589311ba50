#pragma once
// Damaged copies of a document, made at test time from its sound image by a table of
// mutations: cuts at several places, flipped bits in lengths, counts and ids, huge lengths,
// zero-filled parts, control characters in texts, settings out of their fields, a file of
// zeros. Each says whether the copy is to be refused or which part it must be said to lose.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/document.h"
#include "files/sectionstream.h"

namespace clx::testing {

inline constexpr int kRefused = -1;

struct DamagedDocument {
    std::string name;
    std::vector<uint8_t> plain;   // the inflated image
    int part;                     // index into kDocumentSections that must be named, or kRefused
    bool alone;                   // the only part lost: the sections after a bad length are found again
};

// Where each section's 32-byte heading starts in a plain image.
inline std::vector<size_t> SectionStarts(const std::vector<uint8_t>& img) {
    std::vector<size_t> starts;
    for (size_t pos = 0; pos + kSectionHeaderSize <= img.size();) {
        starts.push_back(pos);
        int32_t size;
        std::memcpy(&size, img.data() + pos + 8, 4);
        pos += kSectionHeaderSize + static_cast<size_t>(size);
    }
    return starts;
}

// Where the first row of a section's table image starts (after "Ver", version, count and the
// field descriptors).
inline size_t FirstRow(const std::vector<uint8_t>& img, size_t sectionStart) {
    size_t p = sectionStart + kSectionHeaderSize + 11;
    int32_t count;
    std::memcpy(&count, img.data() + p, 4);
    p += 4;
    for (int32_t i = 0; i < count; ++i) {
        int16_t nameLen;
        std::memcpy(&nameLen, img.data() + p + 6, 2);
        p += 8 + static_cast<size_t>(nameLen);
    }
    return p;
}

// The damaged copies of a sound plain image of the 25 sections (the demonstration document's).
inline std::vector<DamagedDocument> DamagedDocuments(const std::vector<uint8_t>& sound) {
    const std::vector<size_t> s = SectionStarts(sound);
    const auto payload = [&](size_t k) { return s.at(k) + kSectionHeaderSize; };
    const auto size = [&](size_t k) {
        int32_t n;
        std::memcpy(&n, sound.data() + s.at(k) + 8, 4);
        return static_cast<size_t>(n);
    };
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    const auto cut = [](size_t at) -> Edit { return [at](std::vector<uint8_t>& b) { b.resize(at); }; };
    const auto flip = [](size_t at, uint8_t bits) -> Edit { return [=](std::vector<uint8_t>& b) { b.at(at) ^= bits; }; };
    const auto put32 = [](size_t at, uint32_t v) -> Edit {
        return [=](std::vector<uint8_t>& b) { std::memcpy(b.data() + at, &v, 4); };
    };
    const auto fill = [](size_t at, size_t n, uint8_t v) -> Edit {
        return [=](std::vector<uint8_t>& b) { std::memset(b.data() + at, v, n); };
    };
    struct Mutation {
        const char* name;
        Edit edit;
        int part;
    };
    const Mutation mutations[] = {
        {"cut inside the first section's heading", cut(20), kRefused},
        {"cut inside the settings", cut(payload(0) + 1000), kRefused},
        {"cut inside the chronology's rows", cut(payload(2) + size(2) / 2), 2},
        {"cut between two sections", cut(s.at(14)), 14},
        {"cut inside the last section", cut(payload(24) + 10), 24},
        {"a flipped bit in a section's size", flip(s.at(2) + 8, 0x40), 2},
        {"a flipped bit in a section's id", flip(s.at(4), 0x01), 4},
        {"a huge section size", put32(s.at(5) + 8, 0x7FFFFFFF), 5},
        {"a negative section size", put32(s.at(6) + 8, 0x80000000), 6},
        {"the settings' section cut to 100 bytes", put32(s.at(0) + 8, 100), 0},
        {"a flipped bit in a table's field count", flip(payload(6) + 11, 0x10), 6},
        {"a huge field count", put32(payload(9) + 11, 0x7FFFFFFF), 9},
        {"a flipped bit in the first row of the chronology", flip(FirstRow(sound, s.at(2)), 0x40), 2},
        {"a flipped bit in a field's size", flip(payload(17) + 15, 0x01), 17},
        {"a heading that runs into zero bytes", [&](std::vector<uint8_t>& b) { b.at(payload(0) + 93) = 255; }, 0},
        {"a yes/no setting holding 7", [&](std::vector<uint8_t>& b) { b.at(payload(0) + 89) = 7; }, 0},
        {"an output yes/no holding 7", [&](std::vector<uint8_t>& b) { b.at(payload(21) + 3) = 7; }, 21},
        {"a zero-filled table", fill(payload(15), size(15), 0), 15},
        {"zero-filled notes", fill(payload(3), size(3), 0), 3},
        {"control characters in the notes", fill(payload(3) + size(3) / 2, 8, 0x01), 3},
        {"notes cut short", put32(s.at(3) + 8, static_cast<uint32_t>(size(3) - 40)), 3},
        {"garbage over a report title", fill(payload(10), 6, 'x'), 10},
        {"the file is empty", cut(0), kRefused},
        {"the file holds only zeros", [](std::vector<uint8_t>& b) { b.assign(size_t{1} << 20, 0); }, kRefused},
    };
    std::vector<DamagedDocument> out;
    for (const Mutation& m : mutations) {
        // Cuts lose what follows them too.
        const bool alone = m.part != kRefused && std::string_view(m.name).substr(0, 4) != "cut ";
        DamagedDocument d{m.name, sound, m.part, alone};
        m.edit(d.plain);
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace clx::testing
