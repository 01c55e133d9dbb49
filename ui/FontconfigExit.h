#pragma once

namespace vigilo::ui {

// Qt's fontconfig font database ends by destroying fontconfig's current
// configuration, and fontconfig loads that configuration (its files and the
// caches of every font directory) when first asked for it: a start that
// never drew text loaded it at its end only to destroy it. Called while the
// application ends: an empty configuration is made current, so that Qt
// destroys that one; one already loaded is released here instead of there.
void leaveFontconfigNothingToLoad();

} // namespace vigilo::ui
