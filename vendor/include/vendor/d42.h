// The D/42 library: station sets on PBX and key-system interfaces.
#pragma once

extern "C" {

int ATD4_BDTYPE(int dev);
int ATD4_CHTYPE(int dev);
// No size goes with bufferp, so the library cannot check the room; the caller must supply enough
// for the whole answer.
int d42_brdstatus(int dev, unsigned char* statusp, char* bufferp);
int d42_chnstatus(int dev, unsigned char* statusp, char* bufferp);
int d42_display(int dev, char* bufferp);
int d42_displayex(int dev, char* bufferp, int length);
// The parameter number decides what type parmvalp must point to, and the compiler cannot check the
// match.
int d42_getparm(int dev, int parm, void* parmvalp);
int d42_getver(int dev, char* bufferp, int length);
int d42_gtcallid(int dev, char* bufferp);
int d42_indicators(int dev, char* bufferp);
int d42_setparm(int dev, int parm, void* parmvalp);
int d42_flags(int dev, char* bufferp);
int d42_lcdprompt(int dev, char* bufferp);
int d42_openfeaturesession(int dev, char* bufferp, int* termtype, int length);
int d42_closefeaturesession(int dev);
int d42_writetodisplay(int dev, char* bufferp);
}
