#pragma once
// What the main window's form holds for its checks, read from the controls:
// whether the texts are empty, and the numbers as the form reads them (the
// leading digits of each field, 0 for none).

class FormEntries {
 public:
  bool nameEmpty = false;
  int startDate[3] = {};  // year, month, day
  int endDate[3] = {};
  int sendHour = 0;
  int sendMinute = 0;
  bool toEmpty = false;
  bool subjectEmpty = false;

  // The message for the first wrong entry of the name, the two dates and the
  // send time, in that order; null when all of them pass.
  const char* scheduleError() const;
  // The message for an empty To or subject; null when both are filled in.
  const char* addressingError() const;
};
