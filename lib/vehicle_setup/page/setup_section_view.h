#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/stream.h"
#include "vehicle_setup/controls/panel_refresh.h"

class QLabel;
class QVBoxLayout;

namespace kestrix {

class VehicleConfigBloc;
struct VehicleConfigState;

// Armed notices of the section views.
inline const QString kArmedNoticeText = QStringLiteral("載具已解鎖，參數無法修改。上鎖後即可操作。");
inline const QString kEscArmedNoticeText = QStringLiteral("載具已解鎖，參數無法修改，也無法校準 ESC。上鎖後即可操作。");
inline const QString kTuningArmedNoticeText =
    QStringLiteral("載具已解鎖，參數無法修改。上鎖後即可操作；飛行中調整增益請用「Tuning - Advanced」。");

// One block of a section and how to build its panel; the key keeps the panel while the block
// stays. A panel is a view of its model: when the model changes the panel is made anew from it
// and refreshed in place (a panel without a model follows the state itself).
struct SectionBlock {
    QString key;
    std::function<QWidget*(QWidget* parent)> make;
    PanelModel model = {};
};

// What a section view shows for a setup state.
struct SectionContent {
    bool loading = false;
    bool armed = false;
    QString armedText = kArmedNoticeText;
    QString description;
    // Shown in grey when there are no blocks at all.
    std::optional<QString> emptyText;
    QList<SectionBlock> blocks;
    // Only this block is shown when it is among the blocks.
    std::optional<QString> focus;
};

// The common frame of the setup section views: "正在讀取參數…" while loading, otherwise a
// scrolling column of the armed notice, the description, the empty text and one panel per
// shown block, 16 apart.
class SetupSectionView : public QWidget {
    Q_OBJECT
  public:
    using Content = std::function<SectionContent(const VehicleConfigState&)>;
    SetupSectionView(VehicleConfigBloc* bloc, Content content, QWidget* parent = nullptr);
    ~SetupSectionView() override;

    // The keys of the panels shown, in order.
    QStringList shownKeys() const;
    QWidget* panel(const QString& key) const { return _panels.value(key); }

  private:
    void render(const SectionContent& content);
    // Brings every shown panel whose model changed to its latest configuration.
    void refreshPanels(const SectionContent& content);

    Content _content;
    QLabel* _loading;
    QWidget* _column;
    QVBoxLayout* _layout;
    QHash<QString, QWidget*> _panels;
    QHash<QString, PanelModel> _models;
    QStringList _shown;
    // What the column was last built from.
    std::optional<std::tuple<bool, bool, QString, QString, std::optional<QString>, QStringList>> _built;
    Subscription _subscription;
};

}  // namespace kestrix
