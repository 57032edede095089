#pragma once

class TKvSettings;

// Sets the limits every request starts with from the settings "Net.ConnectTimeout" and
// "Net.StallTime" (seconds), "Net.StallSpeed" (bytes per second) and "Net.MaxTextSize"
// (bytes), and the retries of download tasks from "Net.RetryTries" (tries per start, 1 for
// none) and "Net.RetryWait" (seconds before the second try, doubling). A missing or
// unusable value keeps the built-in default.
void ApplyTransferSettings(TKvSettings& settings);
