<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Emotion</name>
    <message>
        <source>anger</source>
        <translation>Гнев</translation>
    </message>
    <message>
        <source>disgust</source>
        <translation>Отвращение</translation>
    </message>
    <message>
        <source>fear</source>
        <translation>Страх</translation>
    </message>
    <message>
        <source>happy</source>
        <translation>Радость</translation>
    </message>
    <message>
        <source>sadness</source>
        <translation>Грусть</translation>
    </message>
    <message>
        <source>surprise</source>
        <translation>Удивление</translation>
    </message>
</context>
<context>
    <name>PropertyListControl</name>
    <message>
        <source>Выбрать папку</source>
        <translation>Выбрать папку</translation>
    </message>
</context>
</TS>
