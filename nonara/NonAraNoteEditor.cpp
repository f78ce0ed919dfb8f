/*
 * Holds the one shared maker, which callers replace by assigning through the reference.
 */
#include "nonara/NonAraNoteEditor.h"

#include "nonara/NonAraNoteEditorAdapter.h"

NonAraNoteEditor::Maker& NonAraNoteEditor::defaultMaker()
{
    static Maker maker = NonAraNoteEditorAdapter::makeParts;
    return maker;
}
