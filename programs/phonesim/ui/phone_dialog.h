// CPhoneSimDlg: the telephone. A hook picture, Ring and Hang Up, the 16-key
// keypad, the digits the application collected, Keep on Top, a small layout
// that shows only the hook picture (dragged to move it, a double click
// brings the whole phone back), Line Properties, Help and About. Buttons
// call the control; the control's events set what the buttons allow.
#pragma once
#include <QDialog>
#include <QPoint>
#include <QSize>
#include <map>

#include "phone_control.h"
#include "phone_pictures.h"
#include "phone_settings.h"
#include "phone_state.h"

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

class CPhoneSimDlg : public QDialog, public PhoneEvents {
 public:
  // 'control' may be null (the control could not be created): the line's
  // buttons then stay disabled. The control is attached after the dialog
  // exists, since its events need the dialog.
  explicit CPhoneSimDlg(const PictureLoader& pictures = PhonePicture, QWidget* parent = nullptr);
  // Hands the stored caller texts to the control.
  void Attach(PhoneControl* control);
  // Why the dialog cannot run ("Error loading icons"), empty when it can.
  const QString& startError() const { return startError_; }

  const PhoneState& state() const { return state_; }
  bool smallLayout() const { return settings_.bShrink; }
  int hookIcon() const { return hookIcon_; }

  void OnAppStart() override;
  void OnAppStop() override;
  void OnDigBufChanged(const std::string& digits) override;
  void OnDoCPA() override;
  void OnOffHook() override;
  void OnOnHook() override;

  void reject() override;
  void setVisible(bool visible) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QWidget* BuildNormalPanel();
  QWidget* BuildKeypad(QWidget* parent);
  void PutKeyPictures();
  void OnKey(char key);
  void OnRing();
  void OnHangUp();
  void OnKeepOnTop(bool on);
  void OnSmall(bool on);
  void OnLineProperties();
  void OnAbout();
  void Relayout(bool switched);
  void ShowState();
  void ShowHookPicture();
  bool ConfirmExit();
  void SaveSettings();
  void PlaceWindow(QPoint at);
  void ChangeFlags(Qt::WindowFlags flags);

  PictureLoader pictures_;
  PhoneControl* control_ = nullptr;
  PhoneState state_;
  PhoneSettings settings_;
  QString startError_;
  std::map<int, QPixmap> hookPictures_;
  int hookIcon_ = 102;
  bool active_ = false;
  bool relayout_ = false;
  bool changingFlags_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
  QSize normalSize_;

  QWidget* normalPanel_ = nullptr;
  QGroupBox* lineState_ = nullptr;
  QLabel* hook_ = nullptr;
  QLabel* digits_ = nullptr;
  QPushButton* ring_ = nullptr;
  QPushButton* hangUp_ = nullptr;
  QPushButton* lineProperties_ = nullptr;
  QCheckBox* keepOnTop_ = nullptr;
  QCheckBox* small_ = nullptr;
  std::map<char, QPushButton*> keys_;
};
