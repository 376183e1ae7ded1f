/*
 * Compares calendars field by field; the lists compare in order, so the same dates entered in
 * another order count as different.
 */
#include "settings/BusinessDays.h"

bool BusinessDays::operator==(const BusinessDays& other) const {
  return saturday == other.saturday && sunday == other.sunday &&
         nationalHolidays == other.nationalHolidays && yearEnd == other.yearEnd &&
         extraHolidays == other.extraHolidays && notHolidays == other.notHolidays &&
         companyHolidays == other.companyHolidays;
}
