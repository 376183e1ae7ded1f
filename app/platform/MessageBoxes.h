#pragma once

// How the program shows message boxes. The constants carry the values of the
// Win32 MB_ and ID names, so window-free code builds natively.
class MessageBoxes {
 public:
  // Buttons.
  static constexpr unsigned Ok = 0x00;           // MB_OK
  static constexpr unsigned OkCancel = 0x01;     // MB_OKCANCEL
  static constexpr unsigned YesNoCancel = 0x03;  // MB_YESNOCANCEL
  static constexpr unsigned YesNo = 0x04;        // MB_YESNO
  static constexpr unsigned RetryCancel = 0x05;  // MB_RETRYCANCEL
  // Icons.
  static constexpr unsigned IconHand = 0x10;         // MB_ICONHAND
  static constexpr unsigned IconError = 0x10;        // MB_ICONERROR
  static constexpr unsigned IconQuestion = 0x20;     // MB_ICONQUESTION
  static constexpr unsigned IconExclamation = 0x30;  // MB_ICONEXCLAMATION
  static constexpr unsigned IconInformation = 0x40;  // MB_ICONINFORMATION
  // Results.
  static constexpr int IdOk = 1;
  static constexpr int IdCancel = 2;
  static constexpr int IdRetry = 4;
  static constexpr int IdYes = 6;
  static constexpr int IdNo = 7;

  virtual ~MessageBoxes() = default;
  // Shows a box and returns the button chosen (IdOk, IdYes, ...).
  virtual int show(void* owner, const char* text, const char* caption, unsigned type) = 0;
};
