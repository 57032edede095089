#pragma once

class QWebEngineProfile;

// The page links' private scheme "xmd". Chromium hands a navigation to acceptNavigationRequest
// only for a scheme it knows, so the scheme is registered in main() before the application
// object exists; the handler then fails every request that still gets through, so that no
// page link ever reaches the desktop's URL opener.
void RegisterXmdScheme();
// Installs the failing handler on the profile once (nothing when the scheme is not
// registered in this process).
void InstallXmdSchemeHandler(QWebEngineProfile* profile);
