/* The input-reader library: reading policies that the engine's SDK loads at run time.
 *
 * C ABI, shared by the library and the SDK. The library knows nothing of the engine: it reaches
 * the engine's inputs and the component's callbacks only through the table of function pointers
 * that the SDK hands it with every reader (the interop factory). All calls of one reader come
 * from one thread, the component's; readers share nothing, so several components may read at
 * once. The library starts no thread and keeps no global state.
 *
 * The Triggered reader
 *
 * | what                   | meaning                                                          |
 * |------------------------|------------------------------------------------------------------|
 * | trigger kind 1         | every element that arrives on the trigger input triggers exactly |
 * |                        | one reading, in order, none lost: the trigger input is read as a |
 * |                        | FIFO input and a reading waits for its next element              |
 * | sampling behaviour 0   | each other input contributes its newest element at the moment of |
 * |                        | the trigger, read without waiting; an input that has received    |
 * |                        | nothing yet is absent from the reading                           |
 * | wait limit -1          | a reading waits for its trigger element without a time limit     |
 * | wait limit 0 or more   | a reading waits at most that many microseconds of engine time    |
 * |                        | for its trigger element, then returns -3 (0: never waits)         |
 * | reading timestamp      | the trigger element's timestamp                                  |
 * | element order          | the trigger element first, then the sampled inputs present, in   |
 * |                        | the order of the reader's input list                             |
 * | callbacks              | the first data callback, then the second, each given when not    |
 * |                        | null; a failure of the first skips the second                    |
 * | release                | every element taken for a reading is released after the          |
 * |                        | callbacks return, also when a callback failed or the diagram     |
 * |                        | stops                                                            |
 *
 * Results of dodo_input_reader_read
 *
 * | result | meaning                                                                        |
 * |--------|--------------------------------------------------------------------------------|
 * | n >= 1 | a reading: the callbacks ran on n elements (the trigger and the sampled inputs |
 * |        | that had an element)                                                           |
 * | -1     | a data callback failed with an unexpected exception (its status -1): the       |
 * |        | component cannot go on                                                         |
 * | -2     | the engine failed to hand out an input element (its status FAILED): the        |
 * |        | component cannot go on                                                         |
 * | -3     | no trigger element within the wait limit, or nothing to read without waiting;  |
 * |        | nothing was delivered, the next read may succeed                               |
 * | -5     | a data callback refused the reading with the error exception (already          |
 * |        | reported); the next reading goes on                                            |
 * | -15    | the diagram is stopping: the wait for the trigger was ended, or a callback     |
 * |        | ended with the stop exception                                                  |
 * | -20    | the reader handle is null                                                      |
 *
 * The reading-failure callback, when given, runs for every negative result but -15 and -20,
 * with that result and the reading timestamp (0 when no trigger element was taken).
 */
#ifndef DOZERU_INPUT_READER_H
#define DOZERU_INPUT_READER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Version of this ABI; the interop factory and the reader configuration carry it. */
#define DODO_INPUT_READER_ABI_VERSION 1

/* Values of the Triggered reader's options that the library knows. */
#define DODO_INPUT_READER_TRIGGER_EACH_ELEMENT 1
#define DODO_INPUT_READER_SAMPLE_NEWEST 0
#define DODO_INPUT_READER_NO_TIME_LIMIT (-1)

/* Results of dodo_input_reader_read; see the table above. */
#define DODO_INPUT_READER_CALLBACK_FAILED (-1)
#define DODO_INPUT_READER_ENGINE_FAILED (-2)
#define DODO_INPUT_READER_NOTHING_TO_READ (-3)
#define DODO_INPUT_READER_READING_REFUSED (-5)
#define DODO_INPUT_READER_STOPPING (-15)
#define DODO_INPUT_READER_NO_READER (-20)

/* Statuses of the interop's take call. */
#define DODO_INPUT_READER_TAKE_OK 0
#define DODO_INPUT_READER_TAKE_NOTHING 1  /* nothing to read within the wait limit */
#define DODO_INPUT_READER_TAKE_STOPPING 2 /* the diagram is stopping */
#define DODO_INPUT_READER_TAKE_FAILED 3   /* the engine's reading call failed (reported) */

/* Statuses of the interop's deliver call: 0, or the status of the callback's trampoline. */
#define DODO_INPUT_READER_CALLBACK_OK 0
#define DODO_INPUT_READER_CALLBACK_STOP 0xDEAD  /* the callback ended with the stop exception */
#define DODO_INPUT_READER_CALLBACK_ERROR (-5)   /* the callback ended with the error exception */
#define DODO_INPUT_READER_CALLBACK_OTHER (-1)   /* any other exception */

/* Report levels of the interop's report call. */
#define DODO_INPUT_READER_REPORT_ERROR 2

/* A reader of the library; opaque to the SDK. */
typedef struct dodo_input_reader dodo_input_reader;

/* Engine objects, opaque to the library: an input of the component, an element taken from it,
 * a callback of the component. */
typedef void* dodo_input_reader_input;
typedef void* dodo_input_reader_element;
typedef void* dodo_input_reader_callback;

/* One element of a reading and the input it was taken from. */
typedef struct dodo_input_reader_taken {
    dodo_input_reader_input input;
    dodo_input_reader_element element;
} dodo_input_reader_taken;

/* The engine's side, handed to the library with each reader. `engine` is the first argument of
 * every call. No call throws; each is made on the component's thread. The table outlives the
 * reader created with it. */
typedef struct dodo_input_reader_interop_factory {
    uint32_t abi_version; /* DODO_INPUT_READER_ABI_VERSION */
    void* engine;
    /* Takes the element that the input's reader kind picks and holds it until release.
     * wait_us: -1 waits without limit, 0 never waits, more waits at most that many microseconds.
     * Returns a TAKE status; *element is set on TAKE_OK only. */
    int32_t (*take)(void* engine, dodo_input_reader_input input, int64_t wait_us, dodo_input_reader_element* element);
    /* Releases the element held on the input (nothing when none is held). */
    void (*release)(void* engine, dodo_input_reader_input input);
    /* Timestamp of a taken element, in microseconds. */
    int64_t (*timestamp)(void* engine, dodo_input_reader_element element);
    /* Runs a data callback on a reading; returns a CALLBACK status. */
    int32_t (*deliver)(void* engine, dodo_input_reader_callback callback, int64_t timestamp,
                       const dodo_input_reader_taken* elements, int32_t count);
    /* Runs the reading-failure callback with a negative read result. */
    void (*reading_failed)(void* engine, dodo_input_reader_callback callback, int32_t result, int64_t timestamp);
    /* Sends a text to the engine log at a level (0 information, 1 warning, 2 error). */
    void (*report)(void* engine, int32_t level, const char* text);
} dodo_input_reader_interop_factory;

/* What a Triggered reader reads and whom it calls. The library copies what it keeps. */
typedef struct dodo_input_reader_triggered_config {
    uint32_t abi_version; /* DODO_INPUT_READER_ABI_VERSION */
    void* component;      /* must not be null; not used otherwise */
    dodo_input_reader_input trigger;
    int32_t trigger_kind;      /* DODO_INPUT_READER_TRIGGER_EACH_ELEMENT */
    int32_t sampling_behavior; /* DODO_INPUT_READER_SAMPLE_NEWEST */
    const dodo_input_reader_input* inputs; /* every input read, the trigger among them, none twice */
    int32_t input_count;                   /* at least 1 */
    dodo_input_reader_callback first_callback;  /* null: none */
    dodo_input_reader_callback second_callback; /* null: none */
    dodo_input_reader_callback failure_callback; /* null: none */
    int64_t wait_limit_us; /* -1, or a limit of 0 or more microseconds */
    int32_t event_count;   /* must be 0: this library waits on no events */
    int32_t cloner_count;  /* must be 0: elements are read in place, never cloned */
} dodo_input_reader_triggered_config;

/* The library's entry points, as the SDK looks them up. */
typedef dodo_input_reader* (*dodo_input_reader_new_Triggered_reader_fn)(
    const dodo_input_reader_interop_factory* interop, const dodo_input_reader_triggered_config* config);
typedef const char* (*dodo_input_reader_get_policy_fn)(const dodo_input_reader* reader);
typedef int32_t (*dodo_input_reader_read_fn)(dodo_input_reader* reader);
typedef void (*dodo_input_reader_delete_reader_fn)(dodo_input_reader* reader);

#ifdef DOZERU_INPUT_READER_BUILD
#if defined(_WIN32)
#define DODO_INPUT_READER_API __declspec(dllexport)
#else
#define DODO_INPUT_READER_API __attribute__((visibility("default")))
#endif
/* Creates a Triggered reader. Null when the configuration is refused; the cause is reported
 * through the interop's report call at error level first. */
DODO_INPUT_READER_API dodo_input_reader* dodo_input_reader_new_Triggered_reader(
    const dodo_input_reader_interop_factory* interop, const dodo_input_reader_triggered_config* config);
/* The reader's policy, "Triggered by First Input" for a Triggered reader; null for a null reader. */
DODO_INPUT_READER_API const char* dodo_input_reader_get_policy(const dodo_input_reader* reader);
/* One reading; see the table of results above. Called on the component's thread only. */
DODO_INPUT_READER_API int32_t dodo_input_reader_read(dodo_input_reader* reader);
/* Deletes a reader (null: nothing); it holds no element between readings. */
DODO_INPUT_READER_API void dodo_input_reader_delete_reader(dodo_input_reader* reader);
#endif

#ifdef __cplusplus
}
#endif

#endif
