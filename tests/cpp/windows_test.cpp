/*
 * Checks window bookkeeping by running Windows on a RecordingWindows backend, comparing both the
 * returned text and what reached the backend. An empty string means success and anything else is
 * the error. Each test builds its own pair, so no state carries over.
 */
#include "host/windows.h"

#include <gtest/gtest.h>

#include "recording_windows.h"

using farnook::host::WindowOptions;
using farnook::host::Windows;
using farnook::testing::RecordingWindows;

TEST(Windows, LabelsAreUnique) {
    RecordingWindows native;
    Windows windows(native);
    EXPECT_EQ(windows.create("main", {}), "");
    EXPECT_EQ(windows.create("main", {}), "a window with label `main` already exists");
    EXPECT_EQ(native.opened.size(), 1u) << "the backend was asked for a second window";

    // A label the backend could not open is free again.
    native.failOpen = "no display";
    EXPECT_EQ(windows.create("other", {}), "no display");
    EXPECT_FALSE(windows.exists("other"));
    native.failOpen.clear();
    EXPECT_EQ(windows.create("other", {}), "");

    // A closed window's label can be used again.
    windows.onClosed("main");
    EXPECT_EQ(windows.create("main", {}), "");
}

TEST(Windows, TheProcessEndsWithTheLastWindowHiddenOrNot) {
    RecordingWindows native;
    Windows windows(native);
    WindowOptions hidden;
    hidden.visible = false;
    windows.create("splashscreen", hidden);
    windows.create("main", {});

    // Only the hidden window is left here, so counting visible windows alone would quit too early.
    windows.onClosed("main");
    EXPECT_EQ(native.quitCalls, 0) << "quit while the hidden splash screen remains";
    // With two windows opened, subtracting one per report would reach zero here and quit with the
    // splash screen still open.
    windows.onClosed("main");  // a second report of the same window changes nothing
    EXPECT_EQ(native.quitCalls, 0);
    windows.onClosed("splashscreen");
    EXPECT_EQ(native.quitCalls, 1);
}

TEST(Windows, OperationsOnUnknownWindowsFail) {
    RecordingWindows native;
    Windows windows(native);
    // Any non-empty error passes, so the wording may change.
    EXPECT_NE(windows.apply("nowhere", "show", nullptr), "");
    EXPECT_TRUE(native.applied.empty());
}
