#pragma once

/** The program's own colour ids, looked up with findColour in the table of
    LyraxLookAndFeel. Three ranges that stay clear of the framework's ids: the palette
    (0x2340000...), the two note-velocity colours (0x2350000...) and the application
    colours that views read (0x2310000...).
*/
namespace LyraxColourIds
{
enum : int
{
    // Palette.
    backgroundColourId = 0x2340000,    // window background
    panelColourId = 0x2340001,         // panels and control bodies
    headerColourId = 0x2340002,        // raised surfaces: title bars, headers
    textColourId = 0x2340003,          // primary text
    accentColourId = 0x2340004,        // highlights, active buttons, progress
    onAccentColourId = 0x2340005,      // text and lines over accent fills
    fieldColourId = 0x2340006,         // bodies of editors, buttons, lists
    fieldTextColourId = 0x2340007,     // text in fields, lists and alerts
    secondaryTextColourId = 0x2340008, // dimmed text
    focusColourId = 0x2340009,         // focus outlines and pressed states
    toolbarButtonColourId = 0x234000a, // toolbar button backgrounds
    iconColourId = 0x234000b,          // icons; combo-box text
    listColourId = 0x234000c,          // pop-up menu background
    listTextColourId = 0x234000d,      // pop-up menu text
    callOutColourId = 0x234000e,       // call-out and bubble backgrounds
    callOutTextColourId = 0x234000f,   // call-out and help text
    onSelectionColourId = 0x2340010,
    selectionColourId = 0x2340011,            // source of timeSelectionColourId
    playheadColourId = 0x2340012,             // play-head markers
    loopMarkerBackgroundColourId = 0x2340013, // body of the loop centre marker
    loopMarkerColourId = 0x2340014,           // loop centre marker
    barTrackColourId = 0x2340015,             // bar ruler background
    barTrackTextColourId = 0x2340016,         // bar ruler numbers
    outlineColourId = 0x2340017,              // separators and outlines
    toolbarAccentColourId = 0x2340018,        // toolbar background accent
    gridLineColourId = 0x2340019,             // bar and beat lines

    // A note of velocity v is velocityLow interpolated towards velocityHigh by v.
    velocityLowColourId = 0x2350000,
    velocityHighColourId = 0x2350001,

    // Application colours read by the timeline views.
    timeSelectionColourId = 0x2310004, // selected time range, drawn with alpha 0x80
    loopPointsColourId = 0x2310005,    // loop markers and loop boundary lines
    loopOutsideColourId = 0x2310008    // shade outside the loop range while looping
};
} // namespace LyraxColourIds
