#pragma once

#include "platform/arakit/Factory.h"

/** The plug-in's ARA factory: how it presents itself to ARA hosts (identity, the
    document archive identifiers it writes and reads, notes as its analysable content)
    and the maker of a LyraxDocumentController for each document.

    Built on the first call, on the message thread, and kept until the process ends;
    every call returns the same factory.
*/
const arakit::Factory& createARAFactory();
