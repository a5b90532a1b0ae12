<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Emotion</name>
    <message>
        <source>anger</source>
        <translation>Anger</translation>
    </message>
    <message>
        <source>disgust</source>
        <translation>Disgust</translation>
    </message>
    <message>
        <source>fear</source>
        <translation>Fear</translation>
    </message>
    <message>
        <source>happy</source>
        <translation>Happy</translation>
    </message>
    <message>
        <source>sadness</source>
        <translation>Sadness</translation>
    </message>
    <message>
        <source>surprise</source>
        <translation>Surprise</translation>
    </message>
</context>
<context>
    <name>PropertyListControl</name>
    <message>
        <source>Выбрать папку</source>
        <translation>Choose folder</translation>
    </message>
</context>
</TS>
