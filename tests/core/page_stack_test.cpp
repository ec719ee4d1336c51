#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

#include "core/page_stack.h"

namespace kestrix {
namespace {

TEST(PageStack, PagesCoverTheStackAndGiveItBackWhenDestroyed) {
    QStackedWidget stack;
    markPageStack(&stack);
    auto* home = new QWidget;
    auto* anchor = new QWidget(home);
    stack.addWidget(home);
    stack.show();
    auto* page = new QWidget;
    pushPage(anchor, page);
    EXPECT_EQ(stack.currentWidget(), page);
    // A page pushed from a dialog above the stack opens in a window of its own, over the dialog.
    QDialog dialog(home);
    auto* inDialog = new QWidget(&dialog);
    dialog.show();
    QPointer<QWidget> over = new QWidget;
    pushPage(inDialog, over);
    EXPECT_EQ(stack.currentWidget(), page);
    QPointer<QWidget> host = over->window();
    ASSERT_NE(host.data(), &dialog);
    EXPECT_EQ(host->objectName(), QStringLiteral("pageWindow"));
    EXPECT_TRUE(over->isVisible());
    delete over.data();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.isNull());

    delete page;
    EXPECT_EQ(stack.currentWidget(), home);
}

}  // namespace
}  // namespace kestrix
