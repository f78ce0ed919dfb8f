# Run as a build step after JUCE has written the LV2 description: brings it in line with
# the current LV2 schemas, which lv2_validate checks. The plug-in is also a doap:Project
# (JUCE gives it a maintainer and a release), and a parameter carries no port properties
# (those belong to ports, which JUCE indents one level deeper).
#   cmake -DTURTLE=<bundle>/dsp.ttl -P LyraxLv2Turtle.cmake

file(READ "${TURTLE}" text)
string(REPLACE "\ta lv2:Plugin ;" "\ta lv2:Plugin , doap:Project ;" text "${text}")
string(REGEX REPLACE "\n\tlv2:portProperty [^\n]*;" "" text "${text}")
file(WRITE "${TURTLE}" "${text}")
