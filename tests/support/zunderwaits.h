#pragma once

// How long the fiscal core's clients made from now on wait for it: for an answer, and for
// a registration.
void setZunderWaits(int answerMs, int registrationMs);
