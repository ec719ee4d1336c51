/*
 * Shows the form for one connection profile and ends with the edited profile, or with none on
 * cancel. User edits become events for the bloc, whose next state comes back through render. There
 * a changed link kind rebuilds the fields that depend on it, errors are refreshed, and a newly
 * arrived result closes the page. Otherwise the state's texts are not written back into the
 * fields, so typing is not disturbed.
 */
#include "link/connection_profile_editor_page.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/settings_header.h"
#include "core/settings_input_decoration.h"

namespace kestrix {

namespace {

const QString kSerialNote = QStringLiteral(
    "啟用後會自動掃描序列埠，不需要指定是哪一個，也不需要指定傳輸速率。系統會依序以 57600（無線數傳）與 "
    "115200（有線）嘗試開啟，收到飛控心跳（HEARTBEAT）的埠與速率會被採用；裝置晚於 App 接上時也會繼續嘗試。");

QIcon checkMarkIcon() {
    QIcon icon;
    // Two sizes let the icon stay sharp on a high-density screen. The points are laid out on a 36
    // grid: at size 18 the scale is 0.5, so the stroke starts at (3.5, 9.5) with a pen 2 wide.
    for (int size : {18, 36}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(
            QPen(QColor(0x10, 0x13, 0x1A), size / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double s = size / 36.0;
        painter.drawPolyline(
            QPolygonF({QPointF(7 * s, 19 * s), QPointF(15 * s, 27 * s), QPointF(29 * s, 10 * s)}));
        // The painter must let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString titleFor(bool isNew) {
    return isNew ? QStringLiteral("新增連線設定檔") : QStringLiteral("編輯連線設定檔");
}

// Works on a copy and replaces just the error, so label and hint stay; none clears an earlier
// error.
InputDecoration withError(InputDecoration decoration, std::optional<QString> error) {
    decoration.errorText = std::move(error);
    return decoration;
}

}  // namespace

ConnectionProfileEditorPage::ConnectionProfileEditorPage(std::shared_ptr<ProfileEditorBloc> bloc,
                                                         QWidget* parent)
    : QWidget(parent), _bloc(std::move(bloc)) {
    setObjectName(QStringLiteral("connectionProfileEditorPage"));
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, QColor::fromRgba(AppTheme::kPageBackground));
    setPalette(page);

    const ProfileEditorState& state = _bloc->state();
    _shownKind = state.profile.kind;
    // Remembers a result that is already there, so that render reacts only to one that arrives
    // later.
    _hadResult = state.result.has_value();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = new SettingsHeader(
        QStringLiteral("取消"), titleFor(state.isNew), QStringLiteral("確定"), checkMarkIcon(),
        [this] { send(ProfileSubmitted{}); }, false, this);
    _header->leadingButton()->setObjectName(QStringLiteral("profileEditorCancel"));
    _header->actionButton()->setObjectName(QStringLiteral("profileEditorConfirm"));
    // Cancel ends the page at once without asking the bloc. Confirm merely submits, and the page
    // stays open until a state carries a result.
    connect(_header, &SettingsHeader::closeRequested, this, [this] { finish(std::nullopt); });
    column->addWidget(_header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("profileEditorScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(24, 24, 24, 24);
    auto* formHost = new QWidget(content);
    formHost->setMaximumWidth(kMaxFormWidth);
    // With stretches of 1, 100 and 1 the form takes nearly the whole width up to its maximum;
    // beyond that the two sides share the rest and keep it centred.
    centre->addStretch(1);
    centre->addWidget(formHost, 100);
    centre->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    _form = new QVBoxLayout(formHost);
    _form->setContentsMargins(0, 0, 0, 0);
    _form->setSpacing(16);

    _name = new QLineEdit(state.profile.name);
    _name->setObjectName(QStringLiteral("profileNameInput"));
    _nameField = new DecoratedField(_name, settingsInputDecoration(QStringLiteral("名稱"), true), formHost);
    // textEdited reports the user's typing alone, so a setText from render does not come back as
    // an event.
    connect(_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { send(ProfileNameChanged{text}); });
    _form->addWidget(_nameField);

    _kind = new QComboBox;
    _kind->setObjectName(QStringLiteral("profileKindInput"));
    _kind->addItem(QStringLiteral("序列埠（Serial）"), static_cast<int>(LinkKind::serial));
    _kind->addItem(QStringLiteral("UDP"), static_cast<int>(LinkKind::udp));
    _kind->addItem(QStringLiteral("TCP"), static_cast<int>(LinkKind::tcp));
    // Uses the kind's value as a row index, so the rows above must follow the order of the
    // LinkKind values, starting at 0. Set before the connect, so opening the page sends no kind
    // change.
    _kind->setCurrentIndex(static_cast<int>(state.profile.kind));
    connect(_kind, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is selected, and then there is no kind to send.
        if (index >= 0) send(ProfileKindChanged{static_cast<LinkKind>(_kind->itemData(index).toInt())});
    });
    _form->addWidget(
        new DecoratedField(_kind, settingsInputDecoration(QStringLiteral("鏈路類型"), true), formHost));

    // Needs the name and kind rows in place, as the part is inserted after them.
    buildKindPart(state);
    _form->addStretch(1);
    refreshErrors(state);

    // Comes last, so that the widgets render touches exist before a state can arrive through it.
    _subscription = _bloc->stream().listen([this](const ProfileEditorState& next) { render(next); });
}

void ConnectionProfileEditorPage::render(const ProfileEditorState& state) {
    // Typing in a field leaves the kind alone, so it skips this block and keeps the cursor where
    // it is.
    if (state.profile.kind != _shownKind) {
        _shownKind = state.profile.kind;
        // The fields of the new kind start from the new working copy, so a replaced default
        // name shows.
        {
            const QSignalBlocker blockName(_name);
            _name->setText(state.profile.name);
        }
        {
            // Unblocked, a changed index would send a second kind change back to the bloc.
            const QSignalBlocker blockKind(_kind);
            _kind->setCurrentIndex(static_cast<int>(state.profile.kind));
        }
        buildKindPart(state);
    }
    refreshErrors(state);
    const bool hasResult = state.result.has_value();
    // Acts on the step from no result to a result, so further states that still carry it do not
    // finish the page again.
    if (hasResult && !_hadResult) {
        _hadResult = true;
        finish(state.result);
    }
    _hadResult = hasResult;
}

void ConnectionProfileEditorPage::buildKindPart(const ProfileEditorState& state) {
    if (_kindPart != nullptr) {
        // The old part leaves the layout now, which frees its place for the new one, but is
        // deleted only when control is back in the event loop.
        _form->removeWidget(_kindPart);
        _kindPart->deleteLater();
    }
    // The old fields go away with their part. For a serial link these stay null, which
    // refreshErrors relies on to skip them.
    _address = nullptr;
    _addressField = nullptr;
    _port = nullptr;
    _portField = nullptr;
    // The form layout was set on its host widget, so its parent is that widget.
    auto* host = qobject_cast<QWidget*>(_form->parent());
    _kindPart = new QWidget(host);
    _kindPart->setObjectName(QStringLiteral("profileKindPart"));

    // A serial link has nothing to fill in, so a card with an explanation takes the place of the
    // address and port.
    if (state.profile.kind == LinkKind::serial) {
        auto* box = new QVBoxLayout(_kindPart);
        box->setContentsMargins(0, 0, 0, 0);
        auto* card = new QFrame(_kindPart);
        card->setProperty("card", true);
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(16, 14, 16, 14);
        auto* note = new QLabel(kSerialNote, card);
        note->setObjectName(QStringLiteral("profileSerialNote"));
        note->setWordWrap(true);
        cardLayout->addWidget(note);
        box->addWidget(card);
    } else {
        // Decides the address field's wording: plain "IP" for TCP; for UDP an optional local
        // address, where empty means listening on all interfaces.
        const bool tcp = state.profile.kind == LinkKind::tcp;
        auto* row = new QHBoxLayout(_kindPart);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);

        _address = new QLineEdit(state.profile.address);
        _address->setObjectName(QStringLiteral("profileAddressInput"));
        _address->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoAutoUppercase);
        _addressField =
            new DecoratedField(_address,
                               tcp ? settingsInputDecoration(QStringLiteral("IP"), true)
                                   : settingsInputDecoration(QStringLiteral("本機綁定 IP（選填）"), false,
                                                             QStringLiteral("留空表示在所有網路介面上監聽")),
                               _kindPart);
        connect(_address, &QLineEdit::textEdited, this,
                [this](const QString& text) { send(ProfileAddressChanged{text}); });
        row->addWidget(_addressField, 3, Qt::AlignTop);

        // A port below 1 stands for none and leaves the field empty, so the user sees the range
        // hint and not a 0.
        _port = new QLineEdit(state.profile.port >= 1 ? QString::number(state.profile.port) : QString());
        _port->setObjectName(QStringLiteral("profilePortInput"));
        // Just a hint for on-screen keyboards: other characters can still be typed, and the text
        // goes to the bloc unparsed.
        _port->setInputMethodHints(Qt::ImhDigitsOnly);
        _portField = new DecoratedField(
            _port, settingsInputDecoration(QStringLiteral("Port"), true, QStringLiteral("1–65535")),
            _kindPart);
        connect(_port, &QLineEdit::textEdited, this,
                [this](const QString& text) { send(ProfilePortChanged{text}); });
        row->addWidget(_portField, 2, Qt::AlignTop);
    }
    // Index 2 is the place after name and kind and before the closing stretch.
    _form->insertWidget(2, _kindPart);
}

void ConnectionProfileEditorPage::refreshErrors(const ProfileEditorState& state) {
    _nameField->setDecoration(
        withError(_nameField->decoration(), state.fieldError({ProfileIssue::nameEmpty})));
    // Null while the serial part is shown. An empty and an invalid host share this one field.
    if (_addressField != nullptr) {
        _addressField->setDecoration(
            withError(_addressField->decoration(),
                      state.fieldError({ProfileIssue::hostEmpty, ProfileIssue::hostInvalid})));
    }
    if (_portField != nullptr) {
        _portField->setDecoration(
            withError(_portField->decoration(), state.fieldError({ProfileIssue::portOutOfRange})));
    }
}

void ConnectionProfileEditorPage::send(ProfileEditorEvent event) { _bloc->add(std::move(event)); }

void ConnectionProfileEditorPage::finish(std::optional<ConnectionProfile> result) {
    // The first outcome wins: a result that arrives after a cancel neither replaces it nor emits
    // again.
    if (_finished) return;
    _finished = true;
    // Stored before the signal, so it is in place when listeners run.
    _result = std::move(result);
    emit finished();
}

}  // namespace kestrix
