// Small services of the stamp editor: the administrator test (only an
// administrator edits the machine-wide stamps).
#pragma once

// True when the groups of the process token hold BUILTIN\Administrators
// (S-1-5-32-544), whatever the group's attributes; false otherwise or on
// failure.
bool IsUserAdministrator();
