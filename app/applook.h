#pragma once

// The program's look: the six Roboto Condensed fonts of the resources, the style sheet
// ":/style.css" and "Roboto Condensed" as the application font. A font that cannot be
// registered is skipped; without the style sheet the application keeps none.
//
// Threading: GUI thread, after the application object exists.
class AppLook
{
public:
    static void apply();
};
