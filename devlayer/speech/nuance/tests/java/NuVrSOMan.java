// Stand-in of the SpeechObject bridge class for the tests: records the
// invocation with its words and answers the scripted result code after the
// scripted time, or at once when the channel is aborted.
public class NuVrSOMan {
    public static int InvokeSpeechObject(int index, String objectClass, String[] words) {
        NuVrSCMan.record("InvokeSpeechObject " + index + " " + objectClass + " [" + String.join("|", words) + "]");
        if (NuVrSCMan.waitAbort(index, Long.parseLong(NuVrSCMan.scripted("InvokeMs", "0")))) return 0;
        return Integer.parseInt(NuVrSCMan.scripted("InvokeResult", "0"));
    }
}
