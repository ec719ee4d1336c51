/*
 * Checks that the application view is created and named pageHost, then deletes it explicitly.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "shell/application_entry.h"

TEST(ApplicationEntry, GivesAViewForTheWindow) {
    QWidget window;
    QWidget* view = kestrix::createApplicationView(window, {});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), "pageHost");
    delete view;
}
