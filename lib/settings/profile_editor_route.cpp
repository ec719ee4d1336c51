/*
 * Shows the profile editor as a pushed page and suspends the caller until the page has finished.
 */
#include "settings/profile_editor_route.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

#include "core/page_stack.h"
#include "link/connection_profile_editor_page.h"

namespace kestrix {

QCoro::Task<std::optional<ConnectionProfile>> openConnectionProfileEditor(QWidget* anchor, ConnectionProfile profile,
                                                                          bool isNew) {
    QPointer<ConnectionProfileEditorPage> page =
        new ConnectionProfileEditorPage(std::make_shared<ProfileEditorBloc>(std::move(profile), isNew));
    pushPage(anchor, page);
    // A page that has already finished is not waited for, since its signal would have been missed.
    if (!page->isFinished()) co_await qCoro(page.data(), &ConnectionProfileEditorPage::finished);
    if (!page) co_return std::nullopt;
    std::optional<ConnectionProfile> result = page->result();
    // Deferred, because this may be running inside the page's own finished signal.
    page->deleteLater();
    co_return result;
}

}  // namespace kestrix
