// The command table, case by case: what a client sends in one go, every
// answer it then reads, and the error numbers left in its queue. Each case
// starts from a fresh instrument after *RST and *CLS.
#include <string>
#include <vector>

#include "tests/scpi/scpi_fixture.h"

namespace orvane::scpi::test {
namespace {

struct Case {
    const char* name;
    std::string input;
    std::string answers;
    std::vector<int> errors;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        // Syntax: headers, forms, case, several units, the current path.
        {"identity",
         "*IDN?\n*idn?\n",
         "KORVEL,AO-1616-SIM,DAC000,9.9.9\nKORVEL,AO-1616-SIM,DAC000,9.9.9\n",
         {}},
        {"long, short, mixed case",
         "FREQ 1000\nFREQ?\nfrequency 250.5\nSOURce1:FREQuency:CW?\n:sour:freq:fix 2.5khz\nfreq?\n",
         "1000\n250.5\n2500\n",
         {}},
        {"partial mnemonics are not forms", "FREQU 100\nFRE 100\nFREQ?\n", "1\n", {-113, -113}},
        {"units of one message answer in one line", "FREQ 100;FREQ?;*OPC?\n", "100;1\n", {}},
        {"current path after ';'", "SOUR1:VOLT:AMPL 2;OFFS 0.5\nVOLT:OFFS?;AMPL?\n", "0.5;2\n", {}},
        {"a leaf's path is its parent", "VOLT 1;OFFS 0\nVOLT?\n", "1\n", {-113}},
        {"a leading colon starts at the root", "SOUR1:VOLT:AMPL 3;:FREQ?\n", "1\n", {}},
        {"common commands keep the path", "VOLT:AMPL 2;*OPC;OFFS 1\nVOLT:OFFS?\n", "1\n", {}},
        {"white space and CR", "  FREQ   100  \r\n\tFREQ?\n", "100\n", {}},
        {"empty units and lines", "\n\n;;\n", "", {}},
        {"a command error skips the rest of the message", "FOO;:FREQ 5\nFREQ?\n", "1\n", {-113}},
        {"an execution error does not", "SOUR5:VOLT 1;:FREQ 5\nFREQ?\n", "5\n", {22000}},
        {"mnemonic too long", "ABCDEFGHIJKLMN?\n", "", {-112}},
        {"invalid character after a header", "FREQ\x80 1\n", "", {-101}},
        {"header separator", "FREQ@ 1\n", "", {-111}},
        {"query only", "*IDN\n*FOO?\n*RST?\nSYST:VERS 1\n", "", {-113, -113, -113, -113}},

        // Channel suffixes.
        {"channel suffix", "SYST:CHAN 2;:SOUR2:VOLT 1.5;:SOUR2:VOLT?;:SOUR1:VOLT?\n", "1.5;10\n", {}},
        {"channel outside the set-up", "SOUR2:VOLT 1\nSOUR2:VOLT?\n", "", {22000, 22000}},
        {"suffix outside 1..16", "SOUR17:VOLT 1\nSOUR0:VOLT?\nSOUR99999999:VOLT?\n", "", {-114, -114, -114}},
        {"the set-up's frequency is SOURce1's",
         "SOUR2:FREQ 100\nOUTP2 ON\nSOUR1:FREQ?\n",
         "1\n",
         {-114, -114}},

        // Numeric data.
        {"decimal forms",
         "FREQ 1e3;FREQ?;FREQ +1.5E+2;FREQ?;FREQ .5;FREQ?;FREQ 5.;FREQ?\n",
         "1000;150;0.5;5\n",
         {}},
        {"non-decimal forms",
         "FREQ #H3E8;FREQ?;FREQ #Q1750;FREQ?;FREQ #B1111101000;FREQ?\n",
         "1000;1000;1000\n",
         {}},
        {"bad numbers",
         "FREQ 1.2.3\nFREQ 1e\nFREQ 1e99999\nFREQ #HXY\nFREQ -\n",
         "",
         {-121, -121, -123, -121, -121}},
        {"too many digits", "FREQ " + std::string(300, '1') + "\n", "", {-124}},
        {"beyond any range", "FREQ 1e400\n", "", {-222}},
        {"separators", "FREQ 1 2\nFREQ 1,\nFREQ (1)\n", "", {-103, -102, -170}},
        {"parameter types",
         "FREQ 'x'\nFREQ ON\nFUNC 3\nSYST:VERS? 1\nFREQ\n",
         "",
         {-158, -141, -128, -108, -109}},
        {"suffixes",
         "FREQ 1 KHZ;FREQ?\nFREQ 1 V\nSYST:CHAN 1 HZ\nFREQ 1 ABCDEFGHIJKLM\n",
         "1000\n",
         {-131, -138, -134}},
        {"character data", "FUNC ABCDEFGHIJKLM\nFUNC FOO\n", "", {-144, -141}},
        {"unterminated string", "MMEM:STOR:STAT 'unterminated\n", "", {-151}},

        // IEEE 488.2 common commands and status.
        {"*OPC? *TST? *WAI", "*OPC?;*TST?;*WAI\n", "1;0\n", {}},
        {"*RST gives the default set-up", "FREQ 100;VOLT 2;*RST;FREQ?;VOLT?\n", "1;10\n", {}},
        {"*ESE *SRE", "*ESE 36;*ESE?;*SRE 48;*SRE?\n*ESE 256\n*SRE -1\n", "36;48\n", {-222, -222}},
        {"*ESR? bits and clearing", "FOO\n*ESR?\n*ESR?\n*OPC;*ESR?\n", "32\n0\n1\n", {-113}},
        {"device-specific and execution bits",
         "SOUR5:VOLT 1\n*ESR?\nVOLT:OFFS MAX\n*ESR?\n",
         "8\n16\n",
         {22000, -224}},
        // The answers not yet read set MAV (16) for the later *STB? queries.
        {"*STB? EAV ESB MAV MSS", "FOO\n*STB?\n*ESE 32\n*STB?\n*SRE 32\n*STB?\n", "4\n52\n116\n", {-113}},
        {"*CLS", "FOO\n*CLS\n*STB?;*ESR?\n", "0;0\n", {}},
        {"operation register",
         "STAT:OPER:ENAB 256;:OUTP ON;*STB?\nSTAT:OPER?\nSTAT:OPER?\nSTAT:OPER:COND?;ENAB?\nOUTP OFF\n",
         "128\n256\n0\n256;256\n",
         {}},
        {"operation condition stopped", "STAT:OPER:COND?\n", "0\n", {}},
        {"status preset and questionable",
         "STAT:OPER:ENAB 5;:STAT:QUES:ENAB "
         "7;:STAT:PRES;:STAT:OPER:ENAB?;:STAT:QUES:ENAB?;:STAT:QUES?;QUES:COND?\n",
         "0;0;0;0\n",
         {}},

        // SYSTem.
        {"error queue reads",
         "SYST:ERR?\nFOO:BAR 1\nSYST:ERR?\nSYST:ERR:NEXT?\n",
         "0,\"No error\"\n-113,\"Undefined header;FOO:BAR\"\n0,\"No error\"\n",
         {}},
        {"device-specific error text",
         "VOLT 25\nSYST:ERR?\n",
         "22001,\"Amplitude is outside the settable range\"\n",
         {}},
        {"10006 is a settings conflict",
         "OUTP ON;:VOLT 2\nSYST:ERR?\nOUTP OFF\n",
         "-221,\"Settings conflict;10006 Cannot execute because the device is in operation\"\n",
         {}},
        {"error count and all",
         "FOO\nBAR\nSYST:ERR:COUN?\nSYST:ERR:ALL?\nSYST:ERR:COUN?\nSYST:ERR:ALL?\n",
         "2\n-113,\"Undefined header;FOO\",-113,\"Undefined header;BAR\"\n0\n0,\"No error\"\n",
         {}},
        {"version", "SYST:VERS?\n", "1999.0\n", {}},
        {"mode", "SYST:MODE?;MODE BAS;MODE?;MODE ADV;MODE?\nSYST:MODE FOO\n", "ADV;BAS;ADV\n", {-141}},
        {"Basic mode reshapes the set-up", "SYST:CHAN 3;MODE BAS;CHAN?\n", "1\n", {27000}},
        {"channels in use",
         "SYST:CHAN?;CHAN 3;CHAN?;CHAN? MAX;CHAN? MIN;CHAN? DEF\nsyst:chan max;chan?\n",
         "1;3;16;1;1\n16\n",
         {}},
        {"channels refused", "SYST:CHAN 17\nSYST:CHAN 0\nSYST:CHAN 1e6\n", "", {20002, 20002, -222}},
        {"lock on the link itself",
         "SYST:LOCK:OWN?;REQ?;REQ?;OWN?;REL;OWN?\nSYST:LOCK:REL\n",
         "NONE;1;1;SELF;NONE\n",
         {-221}},

        // INSTrument.
        {"board list",
         "INST:CAT?\nINST:CAT:FULL?\n",
         "\"DAC000\",\"DAC001\"\n\"DAC000\",0,\"DAC001\",1\n",
         {}},
        {"this board",
         "INST?;INST:SEL?\nINST:SEL DAC000;:INST 'dac000';:INST INST0\n",
         "\"DAC000\";\"DAC000\"\n",
         {}},
        {"another board is another instrument", "INST DAC001\nINST NOSUCH\nINST 5\n", "", {-224, -224, -128}},

        // The set-up's frequency and period.
        {"frequency limits",
         "FREQ MIN;FREQ?;FREQ MAX;FREQ?;FREQ DEF;FREQ?;FREQ? MIN;FREQ? MAX;FREQ? DEF\n",
         "0.1;10000;1;0.1;10000;1\n",
         {}},
        {"frequency refused",
         "FREQ 20000\nFREQ 0.01\nFREQ 1 MHZ\nFREQ? FOO\n",
         "",
         {20003, 20003, 20003, -141}},
        {"frequency rounding", "FREQ 0.09995;FREQ?;FREQ 5 KHZ;FREQ?\n", "0.1;5000\n", {}},
        {"period",
         "PER 0.5;PER?;FREQ?\nPER 20 MS;PER?;FREQ?\nPER 100 US;PER?\n",
         "0.5;2\n0.02;50\n1e-04\n",
         {}},
        {"period limits",
         "PER MIN;PER?;PER MAX;PER?;PER? DEF\nPER 20\nPER 1 HZ\n",
         "1e-04;10;1\n",
         {20003, -131}},

        // Channels.
        {"waveforms",
         "FUNC SQU;FUNC?;FUNC TRI;FUNC?;FUNC RAMP;FUNC?;FUNC NOIS;FUNC?;FUNC DC;FUNC?;FUNC ARB;FUNC?;FUNC "
         "SIN;FUNC?\n"
         "FUNCtion:SHAPe SQUARE;:FUNC?\n",
         "SQU;TRI;RAMP;NOIS;DC;ARB;SIN\nSQU\n",
         {}},
        {"waveform refused", "FUNC FOO\nSOUR3:FUNC SIN\n", "", {-141, 22000}},
        {"amplitude",
         "VOLT 2.5;VOLT?;VOLT 500 MV;VOLT?;VOLT 1.23456;VOLT?\nvoltage:amplitude "
         "4;:volt?\nSOUR1:VOLT:LEV:IMM:AMPL 3;:VOLT?\n",
         "2.5;0.5;1.235\n4\n3\n",
         {}},
        {"amplitude limits",
         "VOLT MAX;VOLT?;VOLT MIN;VOLT?;VOLT DEF;VOLT?;VOLT? MAX;VOLT? MIN\n",
         "20;0;10;20;0\n",
         {}},
        {"amplitude refused", "VOLT 25\nVOLT -1\nVOLT 1 HZ\n", "", {22001, 22001, -131}},
        {"offset",
         "VOLT:OFFS -2.5;OFFS?;OFFS 1;OFFS DEF;OFFS?\nVOLT:OFFS 11\nVOLT:OFFS MAX\nVOLT:OFFS? MAX\n",
         "-2.5;0\n",
         {22002, -224, -224}},
        {"amplitude type", "VOLT:UNIT?;UNIT VPP;UNIT?\nVOLT:UNIT VRMS\n", "VPK;VPP\n", {-141}},
        {"levels in LSB",
         "VOLT:LSB?;LSB ON;LSB?;:VOLT 1000;VOLT?;VOLT? MAX\nVOLT 1 V\nVOLT 5;:VOLT:LSB OFF;LSB?;:VOLT?\n",
         "0;1;1000;65535\n0;5\n",
         {-131}},
        {"duty and symmetry",
         "FUNC:SQU:DCYC 25;DCYC?\nFUNC:TRI:SYMM 75 PCT;SYMM?;:FUNC:SQU:DCYC?\nFUNC:SQU:DCYC 101\n",
         "25\n75;75\n",
         {22005}},
        {"duty limits", "FUNC:SQU:DCYC MIN;DCYC?;DCYC MAX;DCYC?;DCYC DEF;DCYC?\n", "0;100;50\n", {}},
        {"phase",
         "PHAS 90;PHAS?;PHAS 45 DEG;PHAS?;PHAS MIN;PHAS?\nPHASe:ADJust 12.3456;:PHAS?\nPHAS 400\n",
         "90;45;-360\n12.35\n",
         {22006}},
        {"frequency magnification",
         "FREQ:MULT 3;MULT?;MULT MAX;MULT?;MULT? MIN\nFREQ:MULT 11\nSOUR2:FREQ:MULT 2\n",
         "3;10;1\n",
         {-222, 22000}},
        {"sweep type by waveform",
         "SWE:TYPE?;TYPE AMPL;TYPE?\nSWE:TYPE DCYC\nFUNC SQU;:SWE:TYPE DCYC;TYPE?\nFUNC TRI;:SWE:TYPE FREQ\n",
         "NONE;AMPL\nDCYC\n",
         {22008, 22008}},
        {"sweep cycles and range",
         "SWE:CYCL 4;CYCL?;CYCL? MAX;STAR 2;STAR?;STOP 5;STOP?\nSWE:CYCL 11\nSWE:TYPE FOO\n",
         "4;10;2;5\n",
         {22009, -141}},
        {"no sweep or burst in Basic mode",
         "SYST:MODE BAS;:SWE:TYPE AMPL;:BURS:MODE AUTO\n",
         "",
         {27000, 27000}},

        // Burst.
        {"burst defaults", "BURS:MODE?;NCYC?\n", "OFF;2\n", {}},
        {"auto burst",
         "BURS:MODE AUTO\nBURS:MODE?;NCYC?\nBURS:NCYC 3;STOP:NCYC 4\nBURS:NCYC?;:BURS:STOP:NCYC?\n",
         "AUTO;2\n3;4\n",
         {}},
        {"triggered burst",
         "BURS:MODE TRIG\nBURS:MODE?;SLOP?;STOP:TIME?\nBURS:SLOP NEG;STOP:TIME 5 "
         "MS\nBURS:SLOP?;STOP:TIME?;:TRIG:SOUR?;SLOP?\n",
         "TRIG;POS;1e-04\nNEG;0.005;EXT;NEG\n",
         {}},
        {"burst refused",
         "BURS:NCYC 16\nBURS:MODE AUTO;NCYC 10;STOP:NCYC 7\nBURS:MODE FOO\n",
         "",
         {20007, 20009, -141}},
        {"burst fields of the other kind",
         "BURS:SLOP POS\nBURS:MODE AUTO;STOP:TIME 1\nBURS:MODE TRIG;STOP:NCYC 2\n",
         "",
         {-221, -221, -221}},
        {"burst limits", "BURS:NCYC? MAX;STOP:NCYC? MIN;:BURS:STOP:TIME? MIN\n", "15;0;1e-04\n", {}},

        // Triggers, clock, repeat count, output.
        {"start trigger",
         "TRIG:SOUR?;SOUR EXT;SOUR?;SLOP?;SLOP NEG;SLOP?\nTRIG:SOUR IMM;SLOP NEG\nTRIG:SEQ:SOUR BUS\n",
         "IMM;EXT;POS;NEG\n",
         {-221, -141}},
        {"stop trigger", "TRIG:STOP:SOUR?;SOUR EXT;SOUR?;SLOP NEG;SLOP?\n", "COUN;EXT;NEG\n", {}},
        {"clock", "CLOC:SOUR?;SOUR EXT;SOUR?\n", "INT;EXT\n", {}},
        {"repeat count",
         "OUTP:REP?;REP 5;REP?;REP INF;REP?;REP 3e9;REP?;REP? MAX\nOUTP:REP -1\n",
         "0;5;0;2147483647;2147483647\n",
         {-222}},
        {"output",
         "OUTP?;OUTP ON;OUTP?;:STAT:OPER:COND?;*OPC?;:OUTP OFF;OUTP?\nOUTPut:STATe ON;STATe?;:OUTP OFF\n",
         "0;1;256;1;0\n1\n",
         {}},
        {"changes while running",
         "OUTP ON;:VOLT 2;:SYST:CHAN 2;:FUNC SQU;:OUTP OFF\n",
         "",
         {-221, -221, -221}},

        // Data, byte order, files without a folder.
        {"arbitrary data as a list", "DATA:ARB 0,1,-1,0.5\nSOUR1:DATA:ARBitrary 0, 0.25\n", "", {}},
        {"arbitrary data refused",
         "DATA:ARB 1\nDATA:ARB 0,20\nDATA:ARB 0,1V\nDATA:ARB 0,ON\nDATA:ARB 0,1e39\nSOUR2:DATA:ARB "
         "0,1\nDATA:ARB?\n",
         "",
         {10002, 10002, -138, -148, 10002, 22000, -113}},
        {"byte order",
         "FORM:BORD?;BORD NORM;BORD?\nFORM:BORD LITTLE\nFORM:BORD NORM;*RST;:FORM:BORD?\n",
         "SWAP;NORM\nSWAP\n",
         {-141}},
        {"no file folder",
         "MMEM:STOR:STAT 'a'\nMMEM:LOAD:STAT 'a'\nMMEM:STOR:DATA 'a'\n",
         "",
         {-250, -250, -250}},
    };
    return cases;
}

TEST_P(ScpiTest, CommandTable)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Fresh();
        auto link = Open();
        ASSERT_TRUE(link);
        Talk(*link, "*RST;*CLS\n");
        EXPECT_EQ(Talk(*link, c.input), c.answers);
        EXPECT_EQ(Errors(*link), c.errors);
    }
}

} // namespace
} // namespace orvane::scpi::test
