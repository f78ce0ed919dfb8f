/*
 * Defines the layer's destructor out of line, with default behaviour.
 */
#include "noteeditor/LyraxNoteLayer.h"

LyraxNoteLayer::~LyraxNoteLayer() = default;
