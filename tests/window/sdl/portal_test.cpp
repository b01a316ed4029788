// The portal's answer, a file:// URI, as the path the editor opens.
#include <gtest/gtest.h>

#include "console/window/file_dialog_portal.h"

namespace {

// Runs portalUriPath over a table of URIs and compares the path it returns. Escapes are decoded
// with hex digits of either case, and malformed ones stay as written. An empty path means refusal:
// another host or scheme, an encoded NUL, or no path at all.
struct UriCase {
    const char* name;
    std::string uri;
    std::string path;
};

class PortalUri : public testing::TestWithParam<UriCase> {};

TEST_P(PortalUri, GivesThePath) { EXPECT_EQ(portalUriPath(GetParam().uri), GetParam().path); }

// The row's name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Uris, PortalUri,
    testing::Values(UriCase{"Plain", "file:///home/u/A.msn", "/home/u/A.msn"},
                    UriCase{"SpaceAndPercent", "file:///tmp/my%20dir/100%25.msn", "/tmp/my dir/100%.msn"},
                    UriCase{"Utf8", "file:///tmp/%C3%A9t%c3%a9.msn", "/tmp/\xC3\xA9t\xC3\xA9.msn"},
                    UriCase{"Localhost", "file://localhost/tmp/a.msn", "/tmp/a.msn"},
                    UriCase{"BadEscapeKept", "file:///tmp/a%zz%4.msn", "/tmp/a%zz%4.msn"},
                    UriCase{"OtherHost", "file://far/tmp/a.msn", ""}, UriCase{"OtherScheme", "smb://far/a.msn", ""},
                    UriCase{"Nul", "file:///tmp/a%00b.msn", ""}, UriCase{"NoPath", "file://", ""}),
    [](const testing::TestParamInfo<UriCase>& info) { return info.param.name; });

}  // namespace
