import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

// Stand-in of the speech-channel bridge class for the tests: records every
// call as one line and answers what the test scripted. Blocking calls
// (Speak, and NuVrSOMan.InvokeSpeechObject) wait for the scripted time or
// until the channel is aborted.
public class NuVrSCMan {
    private static final List<String> calls = new ArrayList<>();
    private static final Map<String, String> script = new HashMap<>();
    private static final Map<String, String> params = new HashMap<>();
    private static final Map<Integer, Boolean> aborted = new HashMap<>();

    static synchronized void record(String line) {
        calls.add(line);
    }

    static synchronized String scripted(String key, String otherwise) {
        return script.getOrDefault(key, otherwise);
    }

    // For the tests: the calls so far, one per line, then forgotten.
    public static synchronized String TakeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }

    public static synchronized void Script(String key, String value) {
        script.put(key, value);
    }

    public static synchronized void Reset() {
        calls.clear();
        script.clear();
        params.clear();
        aborted.clear();
    }

    // Waits up to ms for an abort of the channel; true when aborted. An
    // abort that came before the wait counts once.
    static boolean waitAbort(int index, long ms) {
        long end = System.currentTimeMillis() + ms;
        synchronized (NuVrSCMan.class) {
            while (!aborted.getOrDefault(index, false)) {
                long left = end - System.currentTimeMillis();
                if (left <= 0) return false;
                try {
                    NuVrSCMan.class.wait(left);
                } catch (InterruptedException e) {
                    return false;
                }
            }
            aborted.put(index, false);
            return true;
        }
    }

    public static boolean OpenSpeechChannel(int index, String[] parameters) {
        record("OpenSpeechChannel " + index + " " + String.join(" ", parameters));
        return !"false".equals(scripted("OpenSpeechChannel", "true"));
    }

    public static void CloseSpeechChannel(int index) {
        record("CloseSpeechChannel " + index);
    }

    public static void AbortSpeechChannel(int index) {
        record("AbortSpeechChannel " + index);
        synchronized (NuVrSCMan.class) {
            aborted.put(index, true);
            NuVrSCMan.class.notifyAll();
        }
    }

    public static String GetResultString(int index) {
        return scripted("GetResultString", "");
    }

    public static int GetResultConfidenceScore(int index) {
        return Integer.parseInt(scripted("GetResultConfidenceScore", "-1"));
    }

    public static synchronized int GetIntParam(int index, String name) {
        record("GetIntParam " + index + " " + name);
        return (int) Float.parseFloat(params.getOrDefault(name, "0"));
    }

    public static synchronized float GetFloatParam(int index, String name) {
        record("GetFloatParam " + index + " " + name);
        return Float.parseFloat(params.getOrDefault(name, "0"));
    }

    public static synchronized String GetStringParam(int index, String name) {
        record("GetStringParam " + index + " " + name);
        return params.getOrDefault(name, "");
    }

    public static synchronized boolean SetIntParam(int index, String name, int value) {
        record("SetIntParam " + index + " " + name + " " + value);
        params.put(name, Integer.toString(value));
        return true;
    }

    public static synchronized boolean SetFloatParam(int index, String name, float value) {
        record("SetFloatParam " + index + " " + name + " " + value);
        params.put(name, Float.toString(value));
        return true;
    }

    public static synchronized boolean SetStringParam(int index, String name, String value) {
        record("SetStringParam " + index + " " + name + " " + value);
        params.put(name, value);
        return true;
    }

    public static boolean Speak(int index, String text) {
        record("Speak " + index + " " + text);
        boolean stopped = waitAbort(index, Long.parseLong(scripted("SpeakMs", "0")));
        return !stopped && !"false".equals(scripted("Speak", "true"));
    }

    public static boolean VocalizerExists(int index) {
        return !"false".equals(scripted("VocalizerExists", "true"));
    }
}
