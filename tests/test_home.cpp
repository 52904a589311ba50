// Every test program keeps to user folders of its own under the build tree: nothing is read from
// or written to the settings, options or recent files of the person running the tests.
#include <cstdlib>

namespace {

const bool kTestHome = [] {
    ::setenv("XDG_CONFIG_HOME", CLX_BUILD_ROOT "/test-home/config", 1);
    ::setenv("XDG_DATA_HOME", CLX_BUILD_ROOT "/test-home/data", 1);
    return true;
}();

}  // namespace
