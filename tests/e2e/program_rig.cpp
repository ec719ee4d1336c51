/*
 * Starts the whole application inside the test process, with one stored UDP profile on a free
 * port, and drives it with synthetic mouse and key events. The constructor stores the profile and
 * builds the window; ready() must then succeed before the page or the state holders are used,
 * because it fills pointers that the later methods dereference unchecked. Taps, pauses and dialog
 * lookups wait through waitFor(), which runs the event loop and adds each snack bar text it sees
 * to one shared set. The destructor closes the window and waits for the shutdown before it removes
 * the preferences.
 */
#include "program_rig.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "core/app_logo.h"
#include "core/preferences.h"
#include "event_wait.h"
#include "flight_view/command_bar.h"
#include "flight_view/command_dialog.h"
#include "flight_view/logo_menu.h"
#include "flight_view/map_page.h"
#include "flight_view/snack_bar_host.h"
#include "link/link_bloc.h"
#include "mission/mission_planning_bloc.h"
#include "shell/application_entry.h"
#include "shell/application_shutdown.h"
#include "shell/monitoring_root.h"
#include "telemetry/telemetry_bloc.h"

namespace kestrix::e2e {

using namespace std::chrono_literals;

namespace {

// Stored as the program stores its profiles: one UDP profile listening on all interfaces.
QString udpProfileList(std::uint16_t port) {
    return QStringLiteral(R"([{"id":"rig-udp","name":"UDP","kind":"udp","enabled":true,"address":"","port":%1,)"
                          R"("baudRate":0}])")
        .arg(port);
}

}  // namespace

ProgramRig::ProgramRig(QSize size)
    : udpPort(sim::free_udp_port()),
      // The process stays: this program's end only lets the event loop go on.
      shutdown(std::make_unique<ApplicationShutdown>([](int) {})) {
    // Has to come before the first defaultFilePath(), so that paths taken from Qt's standard
    // locations lead to test folders and not to the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(Preferences::defaultFilePath());
    // Written before the view is created, so that the program finds the profile at start-up. It
    // names the same port that vehicleLink() hands to the simulator.
    Preferences().write({Preferences::text(QStringLiteral("conn_profiles_v1"), udpProfileList(udpPort))});
    window = std::make_unique<QWidget>();
    view = createApplicationView(*window, {}, *shutdown);
    // A constructor cannot return a failure, so a missing view only leaves the window without a
    // layout; callers learn from ready() whether the program came up.
    if (view != nullptr) {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
    window->resize(size);
    window->show();
}

ProgramRig::~ProgramRig() {
    if (!window) return;
    window->close();
    // Closing may not hide the window at once, so the event loop has to keep running. The results
    // of both waits are ignored: a shutdown that hangs costs about 5 + 10 seconds, then the
    // teardown goes on.
    waitUntil([&] { return !window->isVisible(); }, 5s);
    // A program that never got as far as hooking the close still leaves nothing behind.
    const QFuture<void> done = shutdown->disposeOnce();
    waitUntil([&] { return done.isFinished(); }, 10s);
    window.reset();
    QFile::remove(Preferences::defaultFilePath());
}

sim::LinkConfig ProgramRig::vehicleLink() const {
    sim::LinkConfig link;
    link.port = udpPort;
    return link;
}

bool ProgramRig::ready() {
    // The program's start-up loads the core and builds every service: seconds on a loaded machine.
    if (!waitUntil([&] { return (root = window->findChild<MonitoringRoot*>()) != nullptr; }, 30s)) return false;
    // The state holders are taken as soon as the root exists; the page can appear later and gets a
    // wait of its own. With three waits of 30 s, a failing start can take about 90 s.
    telemetry = root->telemetryBloc();
    links = root->linkBloc();
    planning = root->missionPlanningBloc();
    if (!waitUntil([&] { return (page = window->findChild<MapPage*>()) != nullptr; }, 30s)) return false;
    // A UDP datagram sent while nobody listens is lost, so vehicles should start only after this
    // holds.
    return waitUntil([&] { return links->state().openCount > 0; }, 30s);
}

bool ProgramRig::waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return waitUntil(
        [&] {
            // The page is null until ready() has found it. The text is noted before `done` is
            // asked, so a condition on `snacks` sees it in the same pass; one that comes and goes
            // between two passes is missed.
            if (page != nullptr) {
                const QString text = page->snackBar()->currentText();
                if (!text.isEmpty()) snacks.insert(text);
            }
            return done();
        },
        limit);
}

void ProgramRig::pause(std::chrono::milliseconds duration) {
    // The condition never holds, so the full duration passes while events and snack bar texts are
    // still handled.
    waitFor([] { return false; }, duration);
}

::testing::AssertionResult ProgramRig::snackShown(const QString& text, std::chrono::milliseconds limit) {
    // `snacks` is never emptied, so a text seen at any time since the rig became ready passes at
    // once, even if it was shown before this call.
    if (waitFor([&] { return snacks.contains(text); }, limit)) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "no snack bar \"" << text.toStdString() << "\"; seen:";
    for (const QString& seen : snacks) failure << " [" << seen.toStdString() << "]";
    return failure;
}

const DroneStatus* ProgramRig::vehicle(int systemId) const {
    return telemetry->state().vehicles.find(systemId);
}

::testing::AssertionResult ProgramRig::commandBarReady(int systemId) {
    const bool isReady = waitFor(
        [&] {
            const DroneStatus* v = vehicle(systemId);
            return v && v->home && v->position && !v->availableModes.empty() &&
                   telemetry->state().selectedSystemId == systemId && page->commandBar()->isVisible();
        },
        20s);
    if (isReady) return ::testing::AssertionSuccess();
    // Looked up again after the timeout, so the message prints each condition as it stands now: 0
    // or 1 for the flags, -1 when no vehicle is selected.
    const DroneStatus* v = vehicle(systemId);
    return ::testing::AssertionFailure() << "vehicle " << (v != nullptr) << " home " << (v && v->home)
                                         << " position " << (v && v->position) << " modes "
                                         << (v ? v->availableModes.size() : 0) << " selected "
                                         << telemetry->state().selectedSystemId.value_or(-1) << " bar "
                                         << page->commandBar()->isVisible() << " links open "
                                         << links->state().openCount << " connected "
                                         << links->state().connectedCount;
}

void ProgramRig::click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    pause(20ms);
}

void ProgramRig::tapCommand(const char* identity) {
    CommandBarButton* button = page->commandBar()->button(QString::fromLatin1(identity));
    ASSERT_NE(button, nullptr) << identity;
    // Without this check, a tap on a disabled button could show up only later, as a dialog that
    // never opens.
    ASSERT_TRUE(button->isCommandEnabled()) << identity;
    QTest::mouseClick(button, Qt::LeftButton);
}

CommandDialog* ProgramRig::dialog() {
    CommandDialog* open = nullptr;
    waitFor(
        [&] {
            // An answered dialog may still be a child of the page, so it is skipped. If several
            // are open, the last one found wins; after 5 s without one the result is null.
            for (CommandDialog* candidate : page->findChildren<CommandDialog*>())
                if (!candidate->isAnswered() && candidate->isVisible()) open = candidate;
            return open != nullptr;
        },
        5s);
    return open;
}

void ProgramRig::confirm(const QString& value) {
    CommandDialog* open = dialog();
    ASSERT_NE(open, nullptr);
    if (auto* valueDialog = qobject_cast<CommandValueDialog*>(open)) {
        // Cleared first so that `value` replaces any preset text instead of joining it. With the
        // default argument the field is left empty.
        valueDialog->field()->clear();
        QTest::keyClicks(valueDialog->field(), value);
    }
    QTest::mouseClick(open->confirmButton(), Qt::LeftButton);
}

bool ProgramRig::answer(const QString& buttonText) {
    CommandDialog* open = dialog();
    if (open == nullptr) return false;
    // The text must match exactly. When neither button carries it, the dialog stays open and the
    // caller gets false.
    for (QPushButton* button : {open->confirmButton(), open->cancelButton()}) {
        if (button->text() == buttonText) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

void ProgramRig::screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    pause(300ms);  // let the last state paint
    // On a real display the whole screen, so that dialogs in windows of their own show too.
    const QPixmap picture = QGuiApplication::platformName() == QStringLiteral("xcb")
                                ? QGuiApplication::primaryScreen()->grabWindow(0)
                                : window->grab();
    // The result of saving is ignored, so a picture that cannot be written does not fail a test.
    picture.save(folder + u'/' + name + QStringLiteral(".png"));
}

LogoMenuRow* ProgramRig::row(const QString& label) const {
    // Null both without a menu frame and for a label the menu lacks, so a test for a missing row
    // needs the menu open first.
    return page->menuFrame() ? page->menuFrame()->row(label) : nullptr;
}

bool ProgramRig::tapRow(const QString& label) {
    // Waits for enabled as well as shown, since a row may exist before it can be used. The row is
    // looked up anew each time instead of keeping a pointer while events run.
    if (!waitFor([&] { return row(label) && row(label)->isRowEnabled(); }, 10s)) return false;
    QTest::mouseClick(row(label), Qt::LeftButton, {}, row(label)->rect().center());
    pause(20ms);
    return true;
}

bool ProgramRig::openMenu(const QString& entry) {
    // Clearing the menu first gives the logo tap the same starting point whatever was open before.
    page->showMenu(LogoMenu::none);
    QTest::mouseClick(page->logo(), Qt::LeftButton);
    return tapRow(entry);
}

}  // namespace kestrix::e2e
