#pragma once
// Our UTF-8 text as Qt's strings.
#include <QString>

#include <string_view>

namespace clx {

inline QString Q(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace clx
