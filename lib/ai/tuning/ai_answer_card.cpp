/*
 * Builds the card for one answer of the conversation, along with chip helpers. The constructor
 * reads the exchange once, from top to bottom, and adds a section just where the answer has
 * content for it, so an empty part leaves no title behind. Parameter names become buttons that
 * send a focus event to the bloc when pressed. Widgets belong to their Qt parents, while the bloc
 * is borrowed and must outlive the buttons.
 */
#include "ai/tuning/ai_answer_card.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "ai/tuning/ai_icons.h"
#include "ai/tuning/ai_plain_label.h"
#include "ai/tuning/ai_tuning_bloc.h"
#include "core/flow_layout.h"

namespace kestrix {

namespace {

constexpr QRgb kAmber = 0xFFFFB300;
constexpr QRgb kGrey = 0xFF9A9A9A;
constexpr QRgb kLight = 0xFFE0E0E0;

// A section title: small grey text with a letter spacing of 1.
QLabel* sectionLabel(const QString& text, QWidget* parent) {
    auto* label = aiPlainLabel(text, kGrey, 11, parent, false);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    label->setFont(font);
    label->setContentsMargins(0, 6, 0, 0);
    return label;
}

// One row per warning, in the answer's order. The caller checks for an empty list first; an empty
// one would still give a bordered box.
QWidget* warningsBox(const std::vector<QString>& warnings, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("ai-answer-warnings"));
    // The rule is tied to the object name because a QLabel is a QFrame too: a general rule would
    // draw the border around each icon and text inside.
    box->setStyleSheet(QStringLiteral(
        "#ai-answer-warnings{border:1px solid #FFB300;border-radius:6px;background:rgba(255,179,0,0.08);}"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    for (const QString& warning : warnings) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* icon = new QLabel(box);
        icon->setFixedSize(14, 14);
        icon->setPixmap(aiIcon(AiIcon::warning, QColor::fromRgba(kAmber), 14).pixmap(14, 14));
        // The icon stays level with the first line when a long warning wraps; the text's stretch
        // of 1 gives it the remaining width.
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(aiPlainLabel(warning, kLight, 13, box, true), 1);
        column->addLayout(row);
    }
    return box;
}

}  // namespace

QLabel* aiChip(const QString& text, const QColor& color, QWidget* parent) {
    auto* chip = new QLabel(parent);
    // Set before the text, since a QLabel otherwise guesses the format and could render markup in
    // it.
    chip->setTextFormat(Qt::PlainText);
    chip->setText(text);
    QFont font = chip->font();
    font.setPixelSize(11);
    chip->setFont(font);
    // One arg call fills both places of %1, so text and border share the colour; name() gives
    // #RRGGBB, without alpha.
    chip->setStyleSheet(QStringLiteral("QLabel{color:%1;border:1px solid %1;border-radius:4px;padding:0px 5px;}")
                            .arg(color.name()));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

QWidget* aiParamChips(const std::vector<QString>& names, bool suggested, AiTuningBloc& bloc, QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* flow = new FlowLayout(host, 6, 6);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    for (const QString& raw : names) {
        // The cleaned name serves as label, object name and event content alike: " abc_p " becomes
        // "ABC_P" in all three.
        const QString name = raw.trimmed().toUpper();
        auto* chip = new QToolButton(host);
        chip->setObjectName(QStringLiteral("ai-chip-") + name);
        chip->setText(name);
        chip->setFont(mono);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(suggested ? QStringLiteral("QToolButton{color:#FFB300;border:1px solid #FFB300;"
                                                       "border-radius:4px;padding:1px 6px;}")
                                      : QStringLiteral("QToolButton{color:#E0E0E0;border:1px solid #555555;"
                                                       "border-radius:4px;padding:1px 6px;}"));
        // The lambda keeps a plain pointer to the bloc and its own copy of the name. With host as
        // context, the connection ends when host is destroyed.
        AiTuningBloc* holder = &bloc;
        QObject::connect(chip, &QToolButton::clicked, host, [holder, name] { holder->add(AiTuningParamFocused{name}); });
        flow->addWidget(chip);
    }
    return host;
}

// The exchange is needed during construction alone, as the labels and chips take their texts from
// it here; later changes to it don't reach the card.
AiAnswerCard::AiAnswerCard(const AiExchange& exchange, bool sideBySide, AiTuningBloc& bloc, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("ai-answer-card"));
    setStyleSheet(QStringLiteral("#ai-answer-card{background:#232A36;border-radius:10px;}"));
    const AiTuningAnswer& answer = exchange.answer;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    if (!answer.summary.isEmpty()) {
        auto* summary = aiPlainLabel(answer.summary, kLight, 14, this, true);
        QFont font = summary->font();
        font.setWeight(QFont::DemiBold);
        summary->setFont(font);
        column->addWidget(summary);
    }
    if (!answer.diagnosis.isEmpty()) {
        column->addWidget(sectionLabel(QStringLiteral("可能原因"), this));
        column->addWidget(aiPlainLabel(answer.diagnosis, kLight, 13, this, true));
    }
    if (!answer.warnings.empty()) column->addWidget(warningsBox(answer.warnings, this));
    if (!answer.suggestions.empty()) {
        column->addWidget(sectionLabel(QStringLiteral("建議調整"), this));
        std::vector<QString> names;
        // Names keep the answer's order and repeats stay, so a parameter suggested twice gets two
        // chips.
        for (const AiParamSuggestion& s : answer.suggestions) names.push_back(s.param);
        column->addWidget(aiParamChips(names, true, bloc, this));
    }
    if (!answer.relatedParams.empty()) {
        column->addWidget(sectionLabel(QStringLiteral("相關參數"), this));
        std::vector<QString> names;
        for (const AiRelatedParam& r : answer.relatedParams) names.push_back(r.param);
        column->addWidget(aiParamChips(names, false, bloc, this));
    }
    // One hint serves both chip groups and is left out when neither exists, as there would be
    // nothing to press.
    if (!answer.suggestions.empty() || !answer.relatedParams.empty()) {
        auto* hint = aiPlainLabel(sideBySide ? QStringLiteral("點參數名稱可在右側面板查看與修改")
                                             : QStringLiteral("點參數名稱可在「參數」分頁查看與修改"),
                                  kGrey, 11, this, false);
        hint->setObjectName(QStringLiteral("ai-answer-hint"));
        column->addWidget(hint);
    }
    if (!answer.followUpQuestions.empty()) {
        column->addWidget(sectionLabel(QStringLiteral("我想進一步瞭解"), this));
        for (const QString& question : answer.followUpQuestions)
            column->addWidget(aiPlainLabel(QStringLiteral("・") + question, kLight, 13, this, true));
    }
    // Names the model stored in the answer, which is the one that replied, not the one chosen for
    // the exchange.
    if (exchange.fellBack()) {
        auto* note =
            aiPlainLabel(QStringLiteral("此回答由備援模型 ") + answer.model + QStringLiteral(" 產生"), kGrey,
                         11, this, false);
        note->setObjectName(QStringLiteral("ai-answer-fallback"));
        column->addWidget(note);
    }
}

}  // namespace kestrix
