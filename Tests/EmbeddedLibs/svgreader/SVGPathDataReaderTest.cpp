/*
 * Feeds path data strings to the path reader and compares the text of the resulting path, then
 * checks which input it skips with a log message and which it answers with an exception. Reading
 * is static, so a test's state is just the capturing log its fixture installs, which gathers
 * messages over all reads of that test.
 */
#include "EmbeddedLibs/svgreader/SVGPathDataReader.h"
#include "Platform/Foundation/Exception.h"
#include "Tests/EmbeddedLibs/svgreader/SVGReaderTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SVGPathData : public svgtesting::SVGReaderTest {};

// The description gives one path element per line in absolute coordinates, so relative commands
// appear resolved: "m1,2 3,4" ends in lineTo {4, 6}.
std::string pathOf(const char* data) { return SVGPathDataReader::read(data).description(); }

TEST_F(SVGPathData, Commands) {
    struct Case {
        const char* data;
        const char* path;
    };
    // S mirrors the previous curve's second control point about the current point: after C0,10
    // 10,10 10,0 that is (2*10-10, 2*0-10) = (10, -10). After z the current point is the subpath's
    // start, so l5,5 from 10,10 reaches 15,15.
    const Case cases[] = {
        {"M10,10 L20,10,20,20 Z", "moveTo {10, 10}\nlineTo {20, 10}\nlineTo {20, 20}\nclose"},
        {"m10,10 l10,0 l0,10 z l5,5", "moveTo {10, 10}\nlineTo {20, 10}\nlineTo {20, 20}\nclose\nlineTo {15, 15}"},
        {"M1,2 3,4 5,6", "moveTo {1, 2}\nlineTo {3, 4}\nlineTo {5, 6}"},
        {"m1,2 3,4", "moveTo {1, 2}\nlineTo {4, 6}"},
        {"M0,0 H10 20 V5", "moveTo {0, 0}\nlineTo {10, 0}\nlineTo {20, 0}\nlineTo {20, 5}"},
        {"M5,5 h10 v-2 h-3", "moveTo {5, 5}\nlineTo {15, 5}\nlineTo {15, 3}\nlineTo {12, 3}"},
        {"M0,0 S10,10 20,0", "moveTo {0, 0}\ncurveTo {0, 0} {10, 10} {20, 0}"},
        {"M0,0 C0,10 10,10 10,0 S20,-10 20,0", "moveTo {0, 0}\ncurveTo {0, 10} {10, 10} {10, 0}\n"
                                               "curveTo {10, -10} {20, -10} {20, 0}"},
        {"M10,0 c0,10 10,10 10,0 s10,-10 10,0",
         "moveTo {10, 0}\ncurveTo {10, 10} {20, 10} {20, 0}\ncurveTo {20, -10} {30, -10} {30, 0}"},
        // no curve before: the first control point is the current point
        {"M0,0 L5,5 S10,10 20,0", "moveTo {0, 0}\nlineTo {5, 5}\ncurveTo {5, 5} {10, 10} {20, 0}"},
        {"Z M0,0 L10,0", "moveTo {0, 0}\nlineTo {10, 0}"},
        {"M0,0L10,0zM5,5l1,1", "moveTo {0, 0}\nlineTo {10, 0}\nclose\nmoveTo {5, 5}\nlineTo {6, 6}"},
        {"M10-5L.5.5", "moveTo {10, -5}\nlineTo {0.5, 0.5}"},
        {"M 1e1 , 2E0\n\tL\r\n3 4", "moveTo {10, 2}\nlineTo {3, 4}"},
        {"M1,1 L2,2,", "moveTo {1, 1}\nlineTo {2, 2}"},
        // a command without arguments does nothing
        {"M L10,10", ""},
        {"M1,1 L M2,2", "moveTo {1, 1}\nmoveTo {2, 2}"},
        // reading stops where no command letter stands
        {"10,10 L20,20", ""},
        {"M1,1 L2,2 Z 3,3", "moveTo {1, 1}\nlineTo {2, 2}\nclose"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(pathOf(c.data), c.path) << c.data;
    EXPECT_TRUE(log().messages.empty());
}

TEST_F(SVGPathData, UnsupportedCommandsAreLoggedAndSkipped) {
    EXPECT_EQ(pathOf("M0,0 Q5,5 10,0 L20,0"), "moveTo {0, 0}\nlineTo {20, 0}");
    // The skipped t stands between C and S, yet S still mirrors C's control point to {10, -10}: an
    // unsupported command leaves the curve state alone.
    EXPECT_EQ(pathOf("M0,0 C0,10 10,10 10,0 t5,5 S20,-10 20,0 a1 1 0 0 1 5 5"),
              "moveTo {0, 0}\ncurveTo {0, 10} {10, 10} {10, 0}\ncurveTo {10, -10} {20, -10} {20, 0}");
    EXPECT_EQ(log().messages,
              (std::vector<std::string>{"unsupported command Q", "unsupported command t", "unsupported command a"}));
}

TEST_F(SVGPathData, UnreadableCoordinatesThrow) {
    // Input ends or turns unreadable inside a coordinate pair here. A single trailing comma after
    // a complete pair is accepted, as in Commands.
    const char* cases[] = {"M10",   "M10,10 L20", "C1,2 3,4 5", "S1,2 3", "M1,,2",     "M1,2 x 3,4",
                           "M,1,2", "L1,2;3,4",   "H1 #",       "M1e,2",  "M1 2 3 4 5"};
    for (const char* data : cases) {
        try {
            SVGPathDataReader::read(data);
            ADD_FAILURE() << "read: " << data;
        } catch (const foundation::Exception& e) {
            EXPECT_EQ(e.reason(), "invalid coord") << data;
        }
    }
}

} // namespace
