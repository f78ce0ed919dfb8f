#pragma once

namespace lyrax
{
/** One plug-in instance's host transport as a value: what the audio thread of the
    instance that renders a track last published for the editor of another instance.

    Times are seconds on the host timeline; loop points are quarter notes and are 0
    when the host gave none (`loopValid` false).
*/
struct DisplayTransportSnapshot
{
    double seconds = 0.0;
    bool playing = false;
    bool looping = false;
    bool loopValid = false;
    double loopStartQuarters = 0.0;
    double loopEndQuarters = 0.0;
};
} // namespace lyrax
