// Model databases kept open between uses by one module's copy of the
// library. A job opens the same database many times (its start, each page's
// set-up, the stores it reads); while keeping is on, a database is read once
// and later opens of the same file reuse it, until its model or base file
// changes (path, size or write time) or keeping is turned off.
#pragma once

// Turns keeping on or off; off frees every kept database not in use (those
// in use are freed when they are closed).
void KeepModelDatabases(bool keep);
