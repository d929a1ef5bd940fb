// Push buttons that paint themselves: the icon buttons of the waveform bar and
// the OUTPUT button of the settings panels. Colours are 0x00BBGGRR values.
#pragma once

#include <cstdint>

#include <QIcon>
#include <QPushButton>

namespace orvane {

// Converts a 0x00BBGGRR value into a Qt colour.
QColor FromBgr(uint32_t bgr);

// An icon on a plain face, drawn at the top-left corner; no frame.
class SetColorBmpButton : public QPushButton {
    Q_OBJECT
  public:
    explicit SetColorBmpButton(QWidget* parent = nullptr);

    uint32_t face_colour = 0xFFFF00;

    void SetIcon(const QIcon& icon);
    const QIcon& Icon() const { return icon_; }
    // The name of the icon shown (for tests and accessibility).
    void SetIconName(const QString& name) { icon_name_ = name; }
    const QString& IconName() const { return icon_name_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QIcon icon_;
    QString icon_name_;
};

// Text centred on a coloured face; a disabled button shows its text once more
// in the disabled colour. No frame beyond the thin border the panel asks for.
class SetColorButton : public QPushButton {
    Q_OBJECT
  public:
    explicit SetColorButton(const QString& text, QWidget* parent = nullptr);

    uint32_t text_colour = 0x000000;
    uint32_t face_colour = 0xFFFF00;
    uint32_t disabled_text_colour = 0xDCDCDC;
    bool thin_border = false;

    // Changes the face and redraws at once.
    void SetFace(uint32_t bgr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvane
