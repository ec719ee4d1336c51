#pragma once

#include <QList>
#include <QWidget>

namespace kestrix {

// The bar across the top of a root page: the title at the start, the actions at the end.
class PageAppBar : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 56;
    static constexpr int kTitleSpacing = 16;

    PageAppBar(QWidget* title, const QList<QWidget*>& actions, QWidget* parent = nullptr);

    // A title text in the app bar's title style.
    static QWidget* titleText(const QString& text);
};

}  // namespace kestrix
