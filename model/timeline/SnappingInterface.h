#pragma once

/** The empty base of the song timeline: what views hold when all they need is to know
    that something snaps times. */
class SnappingInterface
{
public:
    virtual ~SnappingInterface() = default;
};
