#pragma once

namespace arakit
{
/** The roles a host gives a plug-in instance when it binds the instance to a document;
    any of them may be missing. */
struct InstanceRoles
{
    bool playbackRenderer = false;
    bool editorRenderer = false;
    bool editorView = false;
};
} // namespace arakit
