// The date-time field's picker windows: qvInstallDateTimeWindows plugs the
// date and time picker (QvCDateTime) in under the field; qvSetServerDate
// passes the application's server-date setting (from the start-up reply)
// to the pickers made afterwards.
#pragma once

void qvInstallDateTimeWindows();
void qvSetServerDate(bool on);
bool qvServerDate();
