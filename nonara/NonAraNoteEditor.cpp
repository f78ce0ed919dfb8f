#include "nonara/NonAraNoteEditor.h"

NonAraNoteEditor::Maker& NonAraNoteEditor::defaultMaker()
{
    static Maker maker;
    return maker;
}
