// The table of signals and moments with the window open: the same ends and
// the same files left as in the terminal.
#include <csignal>

#include "tests/signal_table.h"
#include "tests/window/sdl/window_fixture.h"

namespace {

class WindowSignals : public WindowTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(WindowSignals, EndAsTheTableSays) { runSignalCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Window, WindowSignals, ::testing::ValuesIn(signalCases), signalCaseName);

}  // namespace
