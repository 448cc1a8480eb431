#include <QApplication>
#include <gtest/gtest.h>

// Every test program gets one QApplication, created before any test runs.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
