#include "ui/journeys/JourneySupport.h"

#include "moc_JourneySupport.cpp"
