// Gregorian calendar arithmetic (the proleptic rule for every year): leap years, month lengths
// and days of the week. Stateless; made on the stack for the length of a check.
#pragma once

class Calendar {
 public:
  virtual ~Calendar() = default;

  // Divisible by 4 and not by 100, or divisible by 400.
  bool isLeapYear(int year) const {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  }
  // Days of month 1-12 of the year.
  int getDaysInMonth(int year, int month) const {
    return kDaysInMonth[isLeapYear(year) ? 1 : 0][month - 1];
  }
  // 1 Sunday, 2 Monday, ..., 7 Saturday.
  int getDayOfWeek(int year, int month, int day) const {
    long y = year - 1;
    long days = day + 365 * y + y / 4 - y / 100 + y / 400 +
                kDaysBeforeMonth[isLeapYear(year) ? 1 : 0][month - 1];
    return static_cast<int>(days % 7) + 1;
  }

 private:
  static constexpr int kDaysInMonth[2][12] = {
      {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
      {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
  // Days before the first of month m, indexed by m - 1 for m = 1..13.
  static constexpr int kDaysBeforeMonth[2][13] = {
      {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
      {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
};
