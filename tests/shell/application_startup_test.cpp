#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

#include "core/fullscreen_toggle_button.h"
#include "core/service_registry.h"
#include "event_loop.h"
#include "shell/application_shutdown.h"
#include "shell/application_startup.h"
#include "maps/basemap_bloc.h"
#include "shell/kestrix_app.h"
#include "flight_view/logo_menu.h"
#include "flight_view/map_page.h"
#include "settings/settings_page.h"
#include "../screenshot_support.h"
#include <QPushButton>
#include "shell/monitoring_root.h"
#include "shell/native_unavailable_page.h"
#include "shell/startup_page.h"
#include "shell/window_title.h"
#include "shell_test_support.h"

namespace kestrix {
namespace {

// The runner's window around the page host, started as the program starts.
class ApplicationStartup : public test::ShellTest {
  protected:
    void start(TransportOpener open) {
        QCoreApplication::setApplicationVersion("0.1.0");
        _window = std::make_unique<QWidget>();
        _window->setWindowTitle("kestrix_app");
        initDesktopWindow(*_window);
        _pages = new QStackedWidget;
        _pages->addWidget(new StartupPage);
        auto* layout = new QVBoxLayout(_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_pages);
        _window->resize(1280, 800);
        _starting = startApplication(_window.get(), _pages, std::move(open), &_shutdown);
    }

    void showAndWaitForRoot() {
        // Nothing is built before the start-up page is on screen.
        EXPECT_EQ(_window->windowTitle(), QString::fromUtf8("Norvale光學地面站軟體"));
        EXPECT_FALSE(sl().isRegistered<TransportStartup>());
        _window->show();
        _window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
        ASSERT_TRUE(test::runUntil([&] { return app() != nullptr; }));
    }

    KestrixApp* app() const { return qobject_cast<KestrixApp*>(_pages->currentWidget()); }

    void TearDown() override {
        _window.reset();
        ShellTest::TearDown();
    }

    ApplicationShutdown _shutdown{[](int) {}};
    std::unique_ptr<QWidget> _window;
    QStackedWidget* _pages = nullptr;
    QCoro::Task<void> _starting;
};

TEST_F(ApplicationStartup, WithoutTheCoreShowsWhyAndKeepsTheFullScreenKeys) {
    start(test::missingLibrary("libvantrel.so.absent"));
    showAndWaitForRoot();

    EXPECT_EQ(_window->windowTitle(), QString::fromUtf8("Norvale光學地面站軟體 v0.1.0"));
    EXPECT_EQ(_pages->count(), 1);  // the start-up page is gone
    auto* page = qobject_cast<NativeUnavailablePage*>(app()->homePage());
    ASSERT_NE(page, nullptr);

    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("原生核心無法載入")));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("vantrel 尚未就緒")));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("常見原因與處理")));
    const auto* message = page->findChild<QLabel*>("failureMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().startsWith("could not load libvantrel.so.absent: "))
        << message->text().toStdString();
    EXPECT_TRUE(message->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(texts.contains(NativeUnavailablePage::helpText()));
    EXPECT_NE(page->findChild<FullscreenToggleButton*>(), nullptr);

    auto fullScreen = [&] { return _window->windowState().testFlag(Qt::WindowFullScreen); };
    QTest::keyClick(_window->windowHandle(), Qt::Key_F11);
    EXPECT_TRUE(fullScreen());
    QTest::keyClick(_window->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(fullScreen());
}

TEST_F(ApplicationStartup, WithTheCoreShowsTheMonitoringRootAndHooksTheClose) {
    auto core = std::make_shared<test::FakeCore>();
    start(test::fakeCore(core));
    showAndWaitForRoot();

    EXPECT_EQ(_window->windowTitle(), QString::fromUtf8("Norvale光學地面站軟體 v0.1.0"));
    ASSERT_NE(qobject_cast<MonitoringRoot*>(app()->homePage()), nullptr);
    // The root's base maps reach the main screen: the base-map menu sits in its top bar.
    ASSERT_NE(app()->basemapBloc(), nullptr);
    EXPECT_NE(app()->findChild<QWidget*>(QStringLiteral("basemap-menu-button")), nullptr);
    EXPECT_NE(app()->findChild<QWidget*>(QStringLiteral("map-basemap-switcher")), nullptr);

    // The logo menu's settings row opens the settings page over the main screen; closing it
    // brings the main screen back.
    auto* mapPage = app()->findChild<MapPage*>();
    ASSERT_NE(mapPage, nullptr);
    mapPage->showMenu(LogoMenu::main);
    QTest::mouseClick(mapPage->menuFrame()->row(QStringLiteral("設定")), Qt::LeftButton);
    ASSERT_TRUE(test::runUntil([&] { return qobject_cast<SettingsPage*>(app()->navigator()->currentWidget()); }));
    auto* settings = qobject_cast<SettingsPage*>(app()->navigator()->currentWidget());
    ASSERT_TRUE(test::runUntil([&] { return !settings->bloc().state().loading; }));
    EXPECT_NE(settings->findChild<QWidget*>(QStringLiteral("settings-profiles-section")), nullptr);
    EXPECT_NE(settings->findChild<QWidget*>(QStringLiteral("video-settings-section")), nullptr);
    test::saveScreenshot(_window->grab().toImage(), "settings_page_in_program.png");
    QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("settingsClose")), Qt::LeftButton);
    ASSERT_TRUE(test::runUntil([&] { return app()->navigator()->currentWidget() == app()->homePage(); }));

    EXPECT_FALSE(_window->close());
    ASSERT_TRUE(test::runUntil([&] { return !_window->isVisible(); }));
    EXPECT_EQ(core->count("kestrix_destroy"), 1);
    EXPECT_FALSE(sl().isRegistered<TransportStartup>());
}

}  // namespace
}  // namespace kestrix
