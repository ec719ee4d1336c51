#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace kestrix {

// A full-width amber banner with an error mark and the message, wrapped as needed.
class FailureBanner : public QWidget {
    Q_OBJECT

  public:
    explicit FailureBanner(QString message = {}, QWidget* parent = nullptr);

    QString message() const;
    void setMessage(const QString& message);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* _text;
};

}  // namespace kestrix
